// The built program as a process: over pipes, at a terminal, and with an
// output that cannot be written.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr auto deadline = std::chrono::seconds(20);

constexpr std::string_view example_input = "3\n6\n-3\n7\n-5\n9\n-4\n2\n-1\n";

constexpr std::string_view example_output =
    "---=== VOK Temperature Calculator V2.0 ===---\n"
    "Please enter the number of days, between 3 and 10, inclusive: \n"
    "Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: Day 3 - High: "
    "Day 3 - Low: \n"
    "Day  Hi  Low\n"
    "1    6    -3\n"
    "2    7    -5\n"
    "3    9    -4\n"
    "\n"
    "Enter a number between 1 and 3 to see the average temperature for the "
    "entered number of days, enter a negative number to exit: \n"
    "The average temperature up to day 2 is: 1.25\n"
    "\n"
    "Enter a number between 1 and 3 to see the average temperature for the "
    "entered number of days, enter a negative number to exit: \n"
    "Goodbye!\n";

enum class output_to { pipe, dev_full, closed };

// A running program, with the parent's ends of its standard streams.
struct child {
  pid_t pid = -1;
  int in = -1;
  int out = -1;
  int err = -1;
};

void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

child spawn(output_to where) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 ||
      pipe2(err, O_CLOEXEC) != 0)
    return {};
  pid_t pid = fork();
  if (pid == 0) {
    // The test ignores SIGPIPE for itself; the program gets the default.
    signal(SIGPIPE, SIG_DFL);
    dup2(in[0], 0);
    if (where == output_to::pipe) dup2(out[1], 1);
    if (where == output_to::dev_full) dup2(open("/dev/full", O_WRONLY), 1);
    if (where == output_to::closed) close(1);
    dup2(err[1], 2);
    execl(PROGRAM_PATH, PROGRAM_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  return {pid, in[1], out[0], err[0]};
}

// Reads what is there from fd into text; closes fd at its end.
void drain(int& fd, std::string& text) {
  char buf[4096];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0)
    text.append(buf, static_cast<std::size_t>(n));
  else if (n == 0 || errno != EINTR)
    close_fd(fd);
}

struct finished {
  std::string out;
  std::string err;
  int status = -1;
};

// Feeds input (endlessly, repeating it, if endless), collects both outputs
// until the program closes them, and reaps it. Fails the test at the deadline.
finished run(child c, std::string_view input, bool endless = false) {
  finished result;
  std::string_view pending = input;
  auto stop = std::chrono::steady_clock::now() + deadline;
  while (c.out >= 0 || c.err >= 0) {
    if (pending.empty() && endless) pending = input;
    if (pending.empty()) close_fd(c.in);
    pollfd fds[3] = {
        {c.in, POLLOUT, 0}, {c.out, POLLIN, 0}, {c.err, POLLIN, 0}};
    if (std::chrono::steady_clock::now() > stop) {
      kill(c.pid, SIGKILL);
      ADD_FAILURE() << "the program did not finish in time";
      break;
    }
    if (poll(fds, 3, 100) < 0) continue;
    if (fds[0].revents & (POLLOUT | POLLERR)) {
      ssize_t n = write(c.in, pending.data(), pending.size());
      if (n > 0) pending.remove_prefix(static_cast<std::size_t>(n));
      if (n < 0 && errno == EPIPE) {
        close_fd(c.in);
        endless = false;
        pending = {};
      }
    }
    if (fds[1].revents) drain(c.out, result.out);
    if (fds[2].revents) drain(c.err, result.err);
  }
  close_fd(c.in);
  close_fd(c.out);
  close_fd(c.err);
  waitpid(c.pid, &result.status, 0);
  return result;
}

// Reads from fd until text ends with suffix. Returns false at the deadline
// or the end of output.
bool read_until(int fd, std::string& text, std::string_view suffix) {
  auto stop = std::chrono::steady_clock::now() + deadline;
  while (!text.ends_with(suffix)) {
    if (std::chrono::steady_clock::now() > stop) return false;
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EINTR)) return false;
    if (n > 0) text.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    pollfd p = {fd, POLLOUT, 0};
    poll(&p, 1, 1000);
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (n > 0) text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

class program : public testing::Test {
 protected:
  void SetUp() override { signal(SIGPIPE, SIG_IGN); }
};

TEST_F(program, runs_the_example_session_over_pipes) {
  finished r = run(spawn(output_to::pipe), example_input);
  EXPECT_EQ(r.out, example_output);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0);
}

TEST_F(program, prompts_reach_a_pipe_before_each_wait) {
  struct step {
    std::string_view prompt;
    std::string_view answer;
  };
  const step steps[] = {
      {"inclusive: ", "3\n"},    {"Day 1 - High: ", "6\n"},
      {"Day 1 - Low: ", "-3\n"}, {"Day 2 - High: ", "7 "},
      {"Day 2 - Low: ", "-5\n"}, {"Day 3 - High: ", "9\n"},
      {"Day 3 - Low: ", "-4\n"}, {"exit: ", "2\n"},
      {"exit: ", "0\n"},         {"1 and 3, inclusive: ", "-1\n"},
  };
  child c = spawn(output_to::pipe);
  std::string seen;
  for (const step& s : steps) {
    ASSERT_TRUE(read_until(c.out, seen, s.prompt))
        << "no prompt \"" << s.prompt << "\" after \"" << seen << "\"";
    ASSERT_TRUE(write_all(c.in, s.answer));
  }
  finished r = run(c, "");
  EXPECT_TRUE(std::string_view(seen + r.out).ends_with("\nGoodbye!\n"));
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0);
}

TEST_F(program, talks_to_a_terminal_and_ends_on_ctrl_d) {
  int master = -1;
  pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    signal(SIGPIPE, SIG_DFL);
    execl(PROGRAM_PATH, PROGRAM_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }
  const std::string_view steps[][2] = {
      {"inclusive: ", "3\n"},    {"Day 1 - High: ", "6\n"},
      {"Day 1 - Low: ", "-3\n"}, {"Day 2 - High: ", "7\n"},
      {"Day 2 - Low: ", "-5\n"}, {"Day 3 - High: ", "9\n"},
      {"Day 3 - Low: ", "-4\n"}, {"exit: ", "2\n"},
      {"exit: ", "\x04"},
  };
  std::string seen;
  for (const auto& s : steps) {
    ASSERT_TRUE(read_until(master, seen, s[0])) << seen;
    ASSERT_TRUE(write_all(master, s[1]));
  }
  EXPECT_TRUE(read_until(master, seen, "Goodbye!\r\n")) << seen;
  EXPECT_EQ(seen,
            "---=== VOK Temperature Calculator V2.0 ===---\r\n"
            "Please enter the number of days, between 3 and 10, inclusive: "
            "3\r\n"
            "\r\n"
            "Day 1 - High: 6\r\n"
            "Day 1 - Low: -3\r\n"
            "Day 2 - High: 7\r\n"
            "Day 2 - Low: -5\r\n"
            "Day 3 - High: 9\r\n"
            "Day 3 - Low: -4\r\n"
            "\r\n"
            "Day  Hi  Low\r\n"
            "1    6    -3\r\n"
            "2    7    -5\r\n"
            "3    9    -4\r\n"
            "\r\n"
            "Enter a number between 1 and 3 to see the average temperature "
            "for the entered number of days, enter a negative number to "
            "exit: 2\r\n"
            "\r\n"
            "The average temperature up to day 2 is: 1.25\r\n"
            "\r\n"
            "Enter a number between 1 and 3 to see the average temperature "
            "for the entered number of days, enter a negative number to "
            "exit: \r\n"
            "Goodbye!\r\n");
  int status = -1;
  waitpid(pid, &status, 0);
  close(master);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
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
    finished r = run(spawn(c.where), example_input);
    EXPECT_EQ(r.err, c.message);
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 1);
  }
}

TEST_F(program, stops_endless_input_into_a_full_disk) {
  finished r = run(spawn(output_to::dev_full), "3 1 2 3 4 5 6 2 0 ", true);
  EXPECT_EQ(r.err,
            "temperature-calculator: write error: No space left on device\n");
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 1);
}

TEST_F(program, ends_quietly_when_its_reader_goes_away) {
  child c = spawn(output_to::pipe);
  std::string seen;
  ASSERT_TRUE(write_all(c.in, "3 1 2 3 4 5 6 "));
  ASSERT_TRUE(read_until(c.out, seen, "exit: "));
  close_fd(c.out);
  finished r = run(c, "1 ", true);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(WIFSIGNALED(r.status) && WTERMSIG(r.status) == SIGPIPE);
}

}  // namespace
