// The built program as a process: over pipes, at a terminal, and with an
// output that cannot be written.

#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "child_process.h"
#include "example_session.h"

namespace temperature {
namespace {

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
}  // namespace temperature
