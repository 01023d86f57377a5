// Standard input shared with the commands that follow, as in
// `{ temperature-calculator; cat; } < file`: a file is left just after the
// last character the dialogue used, so the next reader gets the rest.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "example_session.h"
#include "long_session.h"

namespace temperature {
namespace {

// A file on disk holding text, open for reading at its start.
class input_file {
 public:
  explicit input_file(std::string_view text) {
    char path[] = "/tmp/temperature-input-XXXXXX";
    fd_ = mkstemp(path);
    if (fd_ < 0) return;
    unlink(path);
    if (write_all(fd_, text)) lseek(fd_, 0, SEEK_SET);
  }
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;
  ~input_file() { close_fd(fd_); }

  int fd() const { return fd_; }

  // What the next reader of the file gets.
  std::string rest() const {
    std::string text;
    char buf[4096];
    ssize_t n;
    while ((n = read(fd_, buf, sizeof buf)) > 0)
      text.append(buf, static_cast<std::size_t>(n));
    return text;
  }

 private:
  int fd_ = -1;
};

struct shared_case {
  const char* name;
  std::string input;
  int sessions;
  std::string output;
  std::string rest;
};

std::vector<shared_case> shared_cases() {
  // The end of the session lies past the first 16 KiB the program reads.
  long_session past_first_block = ten_days_asking_day_1(9000, 0);
  const std::string ended_output = std::string(example_output.substr(
                                       0, example_output.rfind("exit: ") + 6)) +
                                   "\nGoodbye!\n";
  return {
      {"then_cat", std::string(example_input) + "REST\n", 1,
       std::string(example_output), "\nREST\n"},
      {"two_sessions", std::string(example_input) + std::string(example_input),
       2, std::string(example_output) + std::string(example_output), "\n"},
      {"end_past_the_first_block", past_first_block.input + "REST\n", 1,
       past_first_block.output, "\nREST\n"},
      {"input_just_ends",
       std::string(example_input.substr(0, example_input.rfind("-1"))), 1,
       ended_output, ""},
  };
}

TEST(shared_input, a_file_is_left_just_after_the_last_character_used) {
  for (const shared_case& c : shared_cases()) {
    input_file file(c.input);
    ASSERT_GE(file.fd(), 0);
    std::string output;
    for (int i = 0; i < c.sessions; ++i) {
      finished r =
          run(spawn({.in = input_from::given_fd, .in_fd = file.fd()}), "");
      output += r.out;
      EXPECT_EQ(r.err, "") << c.name;
      EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << c.name;
    }
    EXPECT_TRUE(output == c.output) << c.name << ": the output differs";
    EXPECT_EQ(file.rest(), c.rest) << c.name;
  }
}

}  // namespace
}  // namespace temperature
