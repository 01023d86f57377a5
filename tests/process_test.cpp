// The built program as a process: over pipes, at a terminal, on inputs it
// cannot read or that are not there yet, and on outputs it cannot write or
// that are slow to take it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

#include "child_process.h"
#include "example_session.h"
#include "long_session.h"

namespace temperature {
namespace {

// What the program shows when its input fails or ends at the first prompt.
constexpr std::string_view ended_at_first_prompt =
    R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Goodbye!
)";

bool exited_with(const finished& r, int status) {
  return WIFEXITED(r.status) && WEXITSTATUS(r.status) == status;
}

// What a terminal shows as line ends, as they look on the screen.
std::string screen_text(std::string text) {
  for (std::size_t at = text.find("\r\n"); at != std::string::npos;
       at = text.find("\r\n", at))
    text.erase(at, 1);
  return text;
}

class program : public testing::Test {
 protected:
  // NOLINTNEXTLINE(cert-err33-c): signal fails only for an invalid signal.
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }
};

TEST_F(program, runs_the_example_session_over_pipes) {
  finished r = run(spawn(), example_input);
  EXPECT_EQ(r.out, example_output);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(exited_with(r, 0));
}

TEST_F(program, prompts_reach_a_pipe_before_each_wait) {
  const step steps[] = {
      {"inclusive: ", "3\n"},    {"Day 1 - High: ", "6\n"},
      {"Day 1 - Low: ", "-3\n"}, {"Day 2 - High: ", "7 "},
      {"Day 2 - Low: ", "-5\n"}, {"Day 3 - High: ", "9\n"},
      {"Day 3 - Low: ", "-4\n"}, {"exit: ", "2\n"},
      {"exit: ", "0\n"},         {"1 and 3, inclusive: ", "-1\n"},
  };
  child c = spawn();
  std::string seen;
  ASSERT_TRUE(converse(c.in, c.out, steps, seen));
  finished r = run(c, "");
  EXPECT_TRUE(std::string_view(seen + r.out).ends_with("\nGoodbye!\n"));
  EXPECT_TRUE(exited_with(r, 0));
}

TEST_F(program, talks_to_a_terminal_and_ends_on_ctrl_d) {
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);  // NOLINT(cert-err33-c): cannot fail here
    execl(PROGRAM_PATH, PROGRAM_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }
  const step steps[] = {
      {"inclusive: ", "3\n"},    {"Day 1 - High: ", "6\n"},
      {"Day 1 - Low: ", "-3\n"}, {"Day 2 - High: ", "7\n"},
      {"Day 2 - Low: ", "-5\n"}, {"Day 3 - High: ", "9\n"},
      {"Day 3 - Low: ", "-4\n"}, {"exit: ", "2\n"},
      {"exit: ", "\x04"},
  };
  std::string seen;
  ASSERT_TRUE(converse(master, master, steps, seen));
  // One Ctrl-D is enough: a second read would wait here for another.
  EXPECT_TRUE(read_until(master, seen, "Goodbye!\r\n")) << seen;
  // clang-format off
  EXPECT_EQ(screen_text(seen),
R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 3

Day 1 - High: 6
Day 1 - Low: -3
Day 2 - High: 7
Day 2 - Low: -5
Day 3 - High: 9
Day 3 - Low: -4

Day  Hi  Low
1    6    -3
2    7    -5
3    9    -4

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 2

The average temperature up to day 2 is: 1.25

Enter a number between 1 and 3 to see the average temperature for the entered number of days, enter a negative number to exit: 
Goodbye!
)");
  // clang-format on
  int status = -1;
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST_F(program, reports_an_input_it_cannot_read) {
  struct input_case {
    input_from from;
    std::string_view message;
  };
  const input_case cases[] = {
      {input_from::directory,
       "temperature-calculator: read error: Is a directory\n"},
      {input_from::closed,
       "temperature-calculator: read error: Bad file descriptor\n"},
  };
  for (const input_case& c : cases) {
    finished r = run(spawn({.in = c.from}), "");
    EXPECT_EQ(r.out, ended_at_first_prompt) << c.message;
    EXPECT_EQ(r.err, c.message);
    EXPECT_TRUE(exited_with(r, 1)) << c.message;
  }
}

TEST_F(program, reports_a_terminal_that_hangs_up_while_it_waits) {
  int master = -1;
  int terminal = -1;
  ASSERT_EQ(openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
  // The program must not hold the other end open itself.
  fcntl(master, F_SETFD, FD_CLOEXEC);
  child c = spawn({.in = input_from::given_fd, .in_fd = terminal});
  close(terminal);
  std::string seen;
  ASSERT_TRUE(read_until(c.out, seen, "inclusive: ")) << seen;
  // Only a read under way when the terminal hangs up fails; one made after
  // the hang-up is over finds the end of input instead.
  ASSERT_TRUE(wait_until_asleep(c.pid));
  close(master);
  finished r = run(c, "");
  EXPECT_EQ(seen + r.out, ended_at_first_prompt);
  EXPECT_EQ(r.err, "temperature-calculator: read error: Input/output error\n");
  EXPECT_TRUE(exited_with(r, 1));
}

// How long each test holds the program waiting, each time it makes it wait.
constexpr auto hold = std::chrono::milliseconds(250);

// Voluntary context switches are the times the program went to sleep. A wait
// in poll sleeps at most once while it is held; one that gave up every
// millisecond would sleep about a thousand times a second held, hundreds
// even on a machine too loaded to wake it promptly.
constexpr long few_sleeps = 100;

// Whether a program held waiting was never seen running, and went to sleep
// only a few times in all its holds.
testing::AssertionResult slept_throughout(const sleep_record& record) {
  if (record.awake != 0)
    return testing::AssertionFailure()
           << "the program woke in " << record.awake << " of " << record.samples
           << " samples";
  if (record.sleeps >= few_sleeps)
    return testing::AssertionFailure()
           << "the program woke again and again while it waited: "
           << record.sleeps << " voluntary context switches";
  return testing::AssertionSuccess();
}

// The example session's answers in pieces, each after the prompt before it,
// so that the program waits for input five times.
constexpr step trickled_example[] = {
    {"inclusive: ", "3\n"},
    {"Day 1 - High: ", "6\n-3\n7\n"},
    {"Day 2 - Low: ", "-5\n9\n-4\n"},
    {"exit: ", "2\n"},
    {"exit: ", "-1\n"},
};

TEST_F(program, sleeps_while_its_nonblocking_input_trickles_in) {
  child c = spawn({.nonblocking_in = true});
  std::string seen;
  sleep_record record;
  testing::AssertionResult held =
      converse(c.in, c.out, trickled_example, seen,
               [&] { return hold_waiting(c.pid, hold, record); });
  if (!held) kill(c.pid, SIGKILL);
  finished r = run(c, "");
  ASSERT_TRUE(held);
  EXPECT_EQ(seen + r.out, example_output);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(exited_with(r, 0));
  EXPECT_TRUE(slept_throughout(record));
}

// Reads the program's output a pipe's worth at a time, each after holding the
// program waiting for room, as long as more is to come than the pipe holds.
testing::AssertionResult read_slowly(const child& c, std::string& seen,
                                     std::size_t size, sleep_record& record) {
  int capacity = fcntl(c.out, F_GETPIPE_SZ);
  if (capacity <= 0) return testing::AssertionFailure() << "no pipe size";
  std::string chunk(static_cast<std::size_t>(capacity), '\0');
  while (seen.size() + chunk.size() < size) {
    testing::AssertionResult held = hold_waiting(c.pid, hold, record);
    if (!held) return held << " after " << seen.size() << " bytes";
    ssize_t n = read(c.out, chunk.data(), chunk.size());
    if (n <= 0)
      return testing::AssertionFailure()
             << "the output ended after " << seen.size() << " bytes";
    seen.append(chunk.data(), static_cast<std::size_t>(n));
  }
  return testing::AssertionSuccess();
}

TEST_F(program, sleeps_while_a_slow_reader_empties_its_nonblocking_output) {
  // About eight pipes' worth of output, all answered from one read.
  long_session s = ten_days_asking_day_1(3000, 0);
  child c = spawn({.nonblocking_out = true});
  ASSERT_TRUE(write_all(c.in, s.input));
  std::string seen;
  sleep_record record;
  testing::AssertionResult held = read_slowly(c, seen, s.output.size(), record);
  if (!held) kill(c.pid, SIGKILL);
  finished r = run(c, "");
  ASSERT_TRUE(held);
  EXPECT_EQ(seen.size() + r.out.size(), s.output.size());
  EXPECT_TRUE(seen + r.out == s.output) << "the output differs";
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(exited_with(r, 0));
  EXPECT_TRUE(slept_throughout(record));
}

// poll refuses to watch more descriptors than the process may open, so a
// program asleep in one wait, allowed none from then on, fails its next.
bool allow_no_descriptors(pid_t pid) {
  rlimit none = {0, 0};
  return prlimit(pid, RLIMIT_NOFILE, &none, nullptr) == 0;
}

TEST_F(program, reports_a_wait_for_input_that_fails) {
  child c = spawn({.nonblocking_in = true, .leak_check = false});
  std::string seen;
  ASSERT_TRUE(read_until(c.out, seen, "inclusive: ")) << seen;
  ASSERT_TRUE(wait_until_asleep(c.pid)) << "the program never slept";
  ASSERT_TRUE(allow_no_descriptors(c.pid));
  ASSERT_TRUE(write_all(c.in, "3\n"));
  // Held open, the input has nothing more yet, rather than its end.
  int held_open = std::exchange(c.in, -1);
  finished r = run(c, "");
  close(held_open);
  // clang-format off
  EXPECT_EQ(seen + r.out,
R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: 
Goodbye!
)");
  // clang-format on
  EXPECT_EQ(r.err, "temperature-calculator: read error: Invalid argument\n");
  EXPECT_TRUE(exited_with(r, 1));
}

TEST_F(program, reports_a_wait_for_output_that_fails_and_stops) {
  long_session s = ten_days_asking_day_1(3000, 0);
  // Without the negative number that ends it, and then endless queries:
  // only a program that stops at the failed wait ends.
  ASSERT_TRUE(s.input.ends_with("-1\n"));
  std::string_view input = without_its_end(s);
  child c = spawn({.nonblocking_out = true, .leak_check = false});
  ASSERT_TRUE(write_all(c.in, input));
  ASSERT_TRUE(wait_until_asleep(c.pid)) << "the program never slept";
  ASSERT_TRUE(allow_no_descriptors(c.pid));
  finished r = run(c, "1 ", true);
  EXPECT_LT(r.out.size(), s.output.size());
  EXPECT_TRUE(s.output.starts_with(r.out)) << "the output differs";
  EXPECT_EQ(r.err, "temperature-calculator: write error: Invalid argument\n");
  EXPECT_TRUE(exited_with(r, 1));
}

TEST_F(program, reports_an_output_it_cannot_write) {
  struct output_case {
    output_to where;
    std::string_view message;
  };
  const output_case cases[] = {
      {output_to::dev_full,
       "temperature-calculator: write error: No space left on device\n"},
      {output_to::closed,
       "temperature-calculator: write error: Bad file descriptor\n"},
  };
  for (const output_case& c : cases) {
    finished r = run(spawn({.out = c.where}), example_input);
    EXPECT_EQ(r.err, c.message);
    EXPECT_TRUE(exited_with(r, 1)) << c.message;
  }
}

TEST_F(program, reads_nothing_when_its_first_write_fails) {
  // /dev/zero is one endless item: reading it at all would never end.
  finished r =
      run(spawn({.in = input_from::dev_zero, .out = output_to::dev_full}), "");
  EXPECT_EQ(r.err,
            "temperature-calculator: write error: No space left on device\n");
  EXPECT_TRUE(exited_with(r, 1));
}

TEST_F(program, stops_endless_input_when_its_output_file_is_full) {
  // Not a multiple of the output buffer, so the last write is cut short.
  constexpr rlim_t limit = 100'000;
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  // Ten days, then the query for day 1 for ever: the session's output, as
  // far as the file may hold it, is that of a long session asking day 1.
  long_session s = ten_days_asking_day_1(1000, 0);
  ASSERT_GT(s.output.size(), limit);
  const std::string expected = s.output.substr(0, limit);
  std::string_view input = without_its_end(s);
  finished r = run(spawn({.out = output_to::given_fd,
                          .out_fd = fileno(file),
                          .file_size_limit = limit}),
                   [&]() -> std::string_view {
                     return std::exchange(input, "1 1 1 1 1 1 1 1 ");
                   });
  std::string written(limit + 1, '\0');
  ssize_t n = pread(fileno(file), written.data(), written.size(), 0);
  EXPECT_EQ(std::fclose(file), 0);
  written.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  EXPECT_EQ(written.size(), limit);
  EXPECT_TRUE(written == expected) << "the output differs";
  EXPECT_EQ(r.err, "temperature-calculator: write error: File too large\n");
  EXPECT_TRUE(exited_with(r, 1));
}

TEST_F(program, ends_quietly_when_its_reader_goes_away) {
  child c = spawn();
  std::string seen;
  ASSERT_TRUE(write_all(c.in, "3 1 2 3 4 5 6 "));
  ASSERT_TRUE(read_until(c.out, seen, "exit: "));
  close_fd(c.out);
  finished r = run(c, "1 ", true);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGPIPE);
}

}  // namespace
}  // namespace temperature
