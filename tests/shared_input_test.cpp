// Standard input shared with the commands that follow, as in
// `{ temperature-calculator; cat; } < file`: a file is left just after the
// last character the dialogue used, so the next reader gets the rest.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "example_session.h"
#include "long_session.h"
#include "utf_16.h"

namespace temperature {
namespace {

struct shared_case {
  const char* name;
  std::string input;
  int sessions;
  std::string output;
  std::string rest;
  off_t at = 0;
};

std::vector<shared_case> shared_cases() {
  // The end of the session lies past the first 16 KiB the program reads.
  long_session past_first_block = ten_days_asking_day_1(9000, 0);
  const std::string ended_output = std::string(example_output.substr(
                                       0, example_output.rfind("exit: ") + 6)) +
                                   "\nGoodbye!\n";
  const std::u16string mark = u"\uFEFF";
  const std::u16string example = widened(example_input);
  constexpr byte_order big_endian = byte_order::big_endian;
  return {
      // In UTF-16 the next run reads on without the mark.
      {"utf_16_then_cat", utf_16(mark + example + u"REST\n"), 1,
       std::string(example_output), utf_16(u"\nREST\n")},
      {"utf_16_two_sessions", utf_16(mark + example + example), 2,
       std::string(example_output) + std::string(example_output),
       utf_16(u"\n")},
      {"utf_16_end_past_the_first_block",
       utf_16(mark + widened(past_first_block.input) + u"REST\n", big_endian),
       1, past_first_block.output, utf_16(u"\nREST\n", big_endian)},
      {"utf_16_input_just_ends_in_half_a_character",
       utf_16(mark +
              widened(example_input.substr(0, example_input.rfind("-1")))) +
           "-",
       1, ended_output, ""},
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

// Runs the case's sessions one after another on its file.
void expect_left_just_after_the_last_character_used(const shared_case& c) {
  input_file file(c.input, c.at);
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

TEST(shared_input, a_file_is_left_just_after_the_last_character_used) {
  for (const shared_case& c : shared_cases())
    expect_left_just_after_the_last_character_used(c);
}

// The session 3 GiB into a sparse file, beyond what a 32-bit offset holds.
// Writing it there needs a file size limit (ulimit -f) above 3 GiB: under a
// lower one the write would end this test by SIGXFSZ, without a word.
TEST(shared_input,
     a_file_past_3_gib_is_left_just_after_the_last_character_used) {
  const shared_case c = {"past_3_gib",
                         std::string(example_input) + "REST\n",
                         1,
                         std::string(example_output),
                         "\nREST\n",
                         off_t{3} << 30};
  const auto needed = static_cast<rlim_t>(c.at) + c.input.size();
  rlimit limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < needed)
    GTEST_SKIP() << "the file size limit (ulimit -f) is " << limit.rlim_cur
                 << " bytes, and this test writes a file of " << needed
                 << " bytes: run it with no limit or one of at least "
                 << (needed + 1023) / 1024 << " KiB";
  expect_left_just_after_the_last_character_used(c);
}

// Standard output the very file that standard input reads, opened as a
// shell opens it for each redirection.
struct same_file_case {
  const char* name;
  std::string file_after;
  std::string err;
  int status;
  int input_flags;
  int output_flags;  // -1: the same descriptor as the input
  bool input_read;   // whether the input starts at the file's end
};

TEST(shared_input, a_file_that_is_both_input_and_output_is_refused) {
  const std::string text(example_input);
  const std::string refused =
      "temperature-calculator: input file is output file\n";
  // clang-format off
  const std::string ended_at_once = text +
R"(---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Goodbye!
)";
  // clang-format on
  const same_file_case cases[] = {
      {"< f >> f", text, refused, 1, O_RDONLY, O_WRONLY | O_APPEND, false},
      {"< f 1<> f", text, refused, 1, O_RDONLY, O_RDWR, false},
      {"<> f >&0", text, refused, 1, O_RDWR, -1, false},
      // Nothing is left to read, so nothing written can be read back.
      {"< f >> f, read to its end", ended_at_once, "", 0, O_RDONLY,
       O_WRONLY | O_APPEND, true},
  };
  for (const same_file_case& c : cases) {
    char path[] = "/tmp/temperature-same-file-XXXXXX";
    int made = mkstemp(path);
    ASSERT_GE(made, 0);
    bool written = write_all(made, text);
    close(made);
    int in = open(path, c.input_flags);
    int out = c.output_flags < 0 ? in : open(path, c.output_flags);
    if (c.input_read) lseek(in, 0, SEEK_END);
    // Should the program feed on its own output after all, it stops at the
    // file size limit or the deadline.
    finished r = run(spawn({.in = input_from::given_fd,
                            .out = output_to::given_fd,
                            .in_fd = in,
                            .out_fd = out,
                            .file_size_limit = 1 << 20}),
                     "");
    if (out != in) close(out);
    close(in);
    int reopened = open(path, O_RDONLY);
    unlink(path);
    std::string file_after = read_to_end(reopened);
    close_fd(reopened);
    ASSERT_TRUE(written);
    EXPECT_EQ(file_after, c.file_after) << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == c.status)
        << c.name;
  }
}

}  // namespace
}  // namespace temperature
