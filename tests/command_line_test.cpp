// The program's options and arguments: --help and --version answer at once,
// anything else it does not take is refused, and none of them reads the
// input, which stays where it was for the command after it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <string_view>
#include <vector>

#include "child_process.h"
#include "example_session.h"

namespace temperature {
namespace {

// clang-format off
constexpr std::string_view help = R"(Usage: temperature-calculator [OPTION]
Ask for the high and low temperatures of 3 to 10 days, show them as a table,
then tell the average temperature of days 1 to K for each K asked, until a
negative number. The numbers are read from standard input and the dialogue
is written to standard output.

      --help     display this help and exit
      --version  output version information and exit

Exit status is 0 when the dialogue has ended; 1 if standard input or output
failed, or if standard output is the very file standard input reads ("input
file is output file"); 2 for an unknown option, an option given a value, or
an argument.

Full documentation: man temperature-calculator
)";

// PROGRAM_VERSION has to be a string literal, since it is joined here to the literals on either
// side of it. The raw string opens with a line break, which ends the line that the version number
// stands on.
constexpr std::string_view version =
    "temperature-calculator " PROGRAM_VERSION R"(
Copyright (c) 2026 the temperature-calculator authors
License MIT: <https://opensource.org/licenses/MIT>
This is free software: you are free to change and redistribute it.
There is NO WARRANTY, to the extent permitted by law.
)";

constexpr std::string_view try_help =
    "Try 'temperature-calculator --help' for more information.\n";
// clang-format on

std::string misuse(std::string_view complaint) {
  // The whole of standard error for a refused command line: the program's name and the complaint
  // on one line, the hint on the next. The cases compare it exactly, so a missing line break or
  // extra text fails them.
  return "temperature-calculator: " + std::string(complaint) + "\n" +
         std::string(try_help);
}

// One command line and what must come of it. The status is the exit code itself, from 0 to 255,
// not the raw value that wait4 stores.
struct argument_case {
  std::vector<std::string> arguments;
  std::string out;
  std::string err;
  int status;
};

std::vector<argument_case> argument_cases() {
  const std::string help_text(help);
  const std::string version_text(version);
  return {
      {{"--help"}, help_text, "", 0},
      {{"--version"}, version_text, "", 0},
      {{"--help", "--version"}, help_text, "", 0},
      {{"--version", "--help"}, version_text, "", 0},
      {{"readings.txt", "--help"}, help_text, "", 0},
      {{"--"}, std::string(example_output), "", 0},
      {{"--colour"}, "", misuse("unrecognized option '--colour'"), 2},
      {{"--he"}, help_text, "", 0},
      {{"--v"}, version_text, "", 0},
      {{"--help=all"},
       "",
       misuse("option '--help' doesn't allow an argument"),
       2},
      {{"--vers=1"},
       "",
       misuse("option '--version' doesn't allow an argument"),
       2},
      {{"-h"}, "", misuse("invalid option -- 'h'"), 2},
      {{"-xyz"}, "", misuse("invalid option -- 'x'"), 2},
      {{"-é"}, "", misuse("invalid option -- 'é'"), 2},
      {{"-\xff"}, "", misuse("invalid option -- ''$'\\377'"), 2},
      {{"readings.txt"}, "", misuse("extra operand 'readings.txt'"), 2},
      {{"a", "b"}, "", misuse("extra operand 'a'"), 2},
      {{"/?"}, "", misuse("extra operand '/?'"), 2},
      {{"\x1b[1mX"}, "", misuse("extra operand ''$'\\033''[1mX'"), 2},
      {{"a\nb"}, "", misuse("extra operand 'a'$'\\n''b'"), 2},
      {{"--\xff"}, "", misuse("unrecognized option '--'$'\\377'"), 2},
      // Longer than the program writes to standard error at once.
      {{"--" + std::string(5000, 'x')},
       "",
       misuse("unrecognized option '--" + std::string(5000, 'x') + "'"),
       2},
      {{"readings.txt", "--colour"},
       "",
       misuse("unrecognized option '--colour'"),
       2},
      {{"--", "--help"}, "", misuse("extra operand '--help'"), 2},
      {{"-"}, "", misuse("extra operand '-'"), 2},
      {{""}, "", misuse("extra operand ''"), 2},
  };
}

// A file of the example's input as standard input, left just where it was
// unless the dialogue ran.
TEST(command_line, answers_options_and_refuses_what_it_does_not_take) {
  // NOLINTNEXTLINE(cert-err33-c): signal fails only for an invalid signal.
  signal(SIGPIPE, SIG_IGN);
  for (const argument_case& c : argument_cases()) {
    std::string name = "arguments:";
    for (const std::string& a : c.arguments) name += " '" + a + "'";
    // A new file for each case, so that its offset starts at 0 whatever the case before it read.
    input_file file(example_input);
    ASSERT_GE(file.fd(), 0);
    // The input is the file's descriptor and not a pipe, so the empty text given to run is never
    // written anywhere.
    finished r = run(spawn({.in = input_from::given_fd,
                            .in_fd = file.fd(),
                            .arguments = c.arguments}),
                     "");
    // The child's standard input is a duplicate of this descriptor and shares its offset, so what
    // the program consumed shows here. Seeking by 0 from the current place only reports it.
    off_t left_at = lseek(file.fd(), 0, SEEK_CUR);
    EXPECT_EQ(r.out, c.out) << name;
    EXPECT_EQ(r.err, c.err) << name;
    // A program killed by a signal, as run does at the deadline, has no exit code and fails here,
    // as does the 127 of a failed exec.
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == c.status)
        << name;
    // The expected output tells the cases apart: only {"--"} expects the example's dialogue, and
    // only there must the offset have moved from 0.
    bool dialogue_ran = c.out == example_output;
    EXPECT_EQ(left_at == 0, !dialogue_ran)
        << name << ": the input was left at " << left_at;
  }
}

// Where two texts first differ, or their common length if one is the
// other's start.
std::size_t first_difference(std::string_view a, std::string_view b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return at;
}

// A message longer than the program writes to standard error at once comes
// out whole, byte for byte, wherever a character of two, three or four bytes
// falls across the end of a write: the operand begins it at every offset
// from the start of the message.
TEST(command_line, names_an_argument_longer_than_one_write_byte_for_byte) {
  for (std::string_view character : {"é", "日", "😀"}) {
    for (std::size_t shift = 0; shift < character.size(); ++shift) {
      std::string operand(shift, 'a');
      for (int i = 0; i < 3000; ++i) operand += character;
      const std::string expected = misuse("extra operand '" + operand + "'");
      finished r = run(spawn({.arguments = {operand}}), "");
      EXPECT_TRUE(r.err == expected)
          << "3000 x " << character << " after " << shift
          << " bytes: standard error differs from byte "
          << first_difference(r.err, expected) << " of " << expected.size();
      EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 2);
    }
  }
}

// Every write to /dev/full fails with ENOSPC, so the help text is lost and the program has to say
// so.
TEST(command_line, reports_help_it_cannot_write) {
  finished r =
      run(spawn({.out = output_to::dev_full, .arguments = {"--help"}}), "");
  // The message ends with the system's text for ENOSPC. The hint to try --help is not expected, as
  // the command line itself was right.
  EXPECT_EQ(r.err,
            "temperature-calculator: write error: No space left on device\n");
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 1);
}

}  // namespace
}  // namespace temperature
