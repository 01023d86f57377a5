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
#include <string>
#include <string_view>
#include <thread>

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

TEST_F(program, waits_for_late_input_on_a_nonblocking_pipe) {
  constexpr auto delay = std::chrono::milliseconds(1000);
  child c = spawn({.nonblocking_in = true});
  std::string seen;
  ASSERT_TRUE(read_until(c.out, seen, "inclusive: ")) << seen;
  std::this_thread::sleep_for(delay);
  finished r = run(c, example_input);
  EXPECT_EQ(seen + r.out, example_output);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(exited_with(r, 0));
  // Waiting in poll takes no processor time; retrying the read in a loop
  // would have taken all of it for the whole delay.
  auto cpu =
      std::chrono::seconds(r.usage.ru_utime.tv_sec + r.usage.ru_stime.tv_sec) +
      std::chrono::microseconds(r.usage.ru_utime.tv_usec +
                                r.usage.ru_stime.tv_usec);
  EXPECT_LT(cpu, delay / 2) << "the program spun while it waited";
}

TEST_F(program, loses_nothing_into_a_nonblocking_pipe_read_late) {
  // About eight pipes' worth of output, all answered from one read.
  long_session s = ten_days_asking_day_1(3000, 0);
  child c = spawn({.nonblocking_out = true});
  ASSERT_TRUE(write_all(c.in, s.input));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  finished r = run(c, "");
  EXPECT_EQ(r.out.size(), s.output.size());
  EXPECT_TRUE(r.out == s.output) << "the output differs";
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(exited_with(r, 0));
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

TEST_F(program, stops_endless_input_into_a_full_disk) {
  // Endless numbers through a pipe, and one endless item from /dev/zero.
  for (input_from from : {input_from::pipe, input_from::dev_zero}) {
    finished r = run(spawn({.in = from, .out = output_to::dev_full}),
                     "3 1 2 3 4 5 6 2 0 ", true);
    EXPECT_EQ(r.err,
              "temperature-calculator: write error: No space left on device\n");
    EXPECT_TRUE(exited_with(r, 1));
  }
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
