// The command line read in-process, as tables of arguments, what they ask
// for and what is said of them, with the options of each system.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"

namespace temperature {
namespace {

using action = command_action;

struct parse_case {
  std::vector<std::string> arguments;
  action expected;
  std::string complaint;
};

command parse(const std::vector<std::string>& arguments,
              std::span<const long_option> options = program_options()) {
  std::vector<const char*> argv = {"temperature-calculator"};
  for (const std::string& a : arguments) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return parse_command_line(static_cast<int>(arguments.size() + 1), argv.data(),
                            options);
}

std::string shown(const std::vector<std::string>& arguments) {
  std::string name = "arguments:";
  for (const std::string& a : arguments) name += " [" + a + "]";
  return name;
}

// Collects a text written piece by piece.
class collected final : public text_out {
 public:
  void put(std::string_view piece) override { text.append(piece); }
  std::string text;
};

void expect_parsed(const std::vector<parse_case>& cases,
                   std::span<const long_option> options = program_options()) {
  for (const parse_case& c : cases) {
    command got = parse(c.arguments, options);
    collected complaint;
    write_complaint(got, complaint, options);
    EXPECT_EQ(got.action, c.expected) << shown(c.arguments);
    EXPECT_EQ(got.misuse == misuse_kind::none, c.expected != action::misuse)
        << shown(c.arguments);
    EXPECT_EQ(complaint.text, c.complaint) << shown(c.arguments);
  }
}

// With either system's options alike.
TEST(command_line_parser, reads_options_and_operands_as_getopt_long_does) {
  // clang-format off
  const std::vector<parse_case> cases = {
      {{}, action::run_dialogue, ""},
      {{"--"}, action::run_dialogue, ""},
      {{"--help"}, action::show_help, ""},
      {{"--version"}, action::show_version, ""},
      {{"--he"}, action::show_help, ""},
      {{"--h"}, action::show_help, ""},
      {{"--vers"}, action::show_version, ""},
      {{"--v"}, action::show_version, ""},
      {{"--help", "--version"}, action::show_help, ""},
      {{"--v", "--help"}, action::show_version, ""},
      {{"readings.txt", "--help"}, action::show_help, ""},
      {{"--help", "--colour"}, action::show_help, ""},
      {{"--colour", "--help"}, action::misuse, "unrecognized option '--colour'"},
      {{"--helpx"}, action::misuse, "unrecognized option '--helpx'"},
      {{"--colour=red"}, action::misuse, "unrecognized option '--colour=red'"},
      {{"--help=x"}, action::misuse, "option '--help' doesn't allow an argument"},
      {{"--he=x"}, action::misuse, "option '--help' doesn't allow an argument"},
      {{"--version="}, action::misuse, "option '--version' doesn't allow an argument"},
      {{"--v=1", "--help"}, action::misuse, "option '--version' doesn't allow an argument"},
      {{"--=x"}, action::misuse,
       "option '--=x' is ambiguous; possibilities: '--help' '--version'"},
      {{"-h"}, action::misuse, "invalid option -- 'h'"},
      {{"-xyz"}, action::misuse, "invalid option -- 'x'"},
      {{"-x", "--help"}, action::misuse, "invalid option -- 'x'"},
      {{"readings.txt"}, action::misuse, "extra operand 'readings.txt'"},
      {{"a", "b"}, action::misuse, "extra operand 'a'"},
      {{"a", "--colour"}, action::misuse, "unrecognized option '--colour'"},
      {{"--", "--help"}, action::misuse, "extra operand '--help'"},
      {{"--", "-x", "--"}, action::misuse, "extra operand '-x'"},
      {{"-"}, action::misuse, "extra operand '-'"},
      {{""}, action::misuse, "extra operand ''"},
      // What is named is quoted: no escape sequence or line break of an
      // argument reaches the terminal.
      {{"\x1b[1mX"}, action::misuse, "extra operand ''$'\\033''[1mX'"},
      {{"a\nb"}, action::misuse, "extra operand 'a'$'\\n''b'"},
      {{"it's"}, action::misuse, "extra operand \"it's\""},
      {{"--x\n"}, action::misuse, "unrecognized option '--x'$'\\n'"},
      {{"--x\x1b]0;owned\a"}, action::misuse,
       "unrecognized option '--x'$'\\033'']0;owned'$'\\a'"},
      {{"--help=\x1b[2J"}, action::misuse, "option '--help' doesn't allow an argument"},
      {{"-\x1b"}, action::misuse, "invalid option -- ''$'\\033'"},
      {{"--", "/?"}, action::misuse, "extra operand '/?'"},
      {{"/x"}, action::misuse, "extra operand '/x'"},
      {{"/?x"}, action::misuse, "extra operand '/?x'"},
      {{"--colour", "/?"}, action::misuse, "unrecognized option '--colour'"},
  };
  // clang-format on
  {
    SCOPED_TRACE("POSIX's options");
    expect_parsed(cases, posix_options());
  }
  {
    SCOPED_TRACE("Windows' options");
    expect_parsed(cases, windows_options());
  }
}

// A short option is named by its first character as typed; a byte that
// begins no UTF-8 character is named alone, escaped.
TEST(command_line_parser, names_a_short_option_by_its_first_character) {
  // clang-format off
  expect_parsed({
      {{"-é"}, action::misuse, "invalid option -- 'é'"},
      {{"-éa"}, action::misuse, "invalid option -- 'é'"},
      {{"-日本"}, action::misuse, "invalid option -- '日'"},
      {{"-😀x"}, action::misuse, "invalid option -- '😀'"},
      // A C1 control is a character too, and quoted as one.
      {{"-\xc2\x85x"}, action::misuse, "invalid option -- ''$'\\302\\205'"},
      // Cut short, an overlong form, a UTF-16 surrogate, past U+10FFFF, a
      // byte that only continues one, a byte of none.
      {{"-\xc3"}, action::misuse, "invalid option -- ''$'\\303'"},
      {{"-\xe6\x97x"}, action::misuse, "invalid option -- ''$'\\346'"},
      {{"-\xc0\xa9"}, action::misuse, "invalid option -- ''$'\\300'"},
      {{"-\xed\xa0\x80"}, action::misuse, "invalid option -- ''$'\\355'"},
      {{"-\xf4\x90\x80\x80"}, action::misuse, "invalid option -- ''$'\\364'"},
      {{"-\xa9"}, action::misuse, "invalid option -- ''$'\\251'"},
      {{"-\xff"}, action::misuse, "invalid option -- ''$'\\377'"},
  });
  // clang-format on
}

// "/?" asks for help as Windows' own commands take it, wherever it stands
// among the operands and before "--"; elsewhere it is a path like any other
// operand.
TEST(command_line_parser, takes_slash_question_for_help_on_windows_alone) {
  // clang-format off
  expect_parsed({
      {{"/?"}, action::show_help, ""},
      {{"readings.txt", "/?"}, action::show_help, ""},
      {{"/?", "--colour"}, action::show_help, ""},
      {{"/?", "--version"}, action::show_help, ""},
  }, windows_options());
  expect_parsed({
      {{"/?"}, action::misuse, "extra operand '/?'"},
      {{"readings.txt", "/?"}, action::misuse, "extra operand 'readings.txt'"},
      {{"/?", "--colour"}, action::misuse, "unrecognized option '--colour'"},
      {{"/?", "--version"}, action::show_version, ""},
  }, posix_options());
  // clang-format on
  // The program takes the options of the system it is built for.
#ifdef _WIN32
  expect_parsed({{{"/?"}, action::show_help, ""}});
#else
  expect_parsed({{{"/?"}, action::misuse, "extra operand '/?'"}});
#endif
}

// An alias counts only given whole, whatever it looks like, and asks for
// what its own option does.
TEST(command_line_parser, takes_an_alias_whole_for_its_own_option) {
  constexpr long_option aliased[] = {
      {"help", action::show_help, "/?"},
      {"version", action::show_version, "-V"},
  };
  // clang-format off
  expect_parsed({
      {{"-V"}, action::show_version, ""},
      {{"-V", "/?"}, action::show_version, ""},
      {{"/?", "-V"}, action::show_help, ""},
      {{"-Vx"}, action::misuse, "invalid option -- 'V'"},
      {{"--", "-V"}, action::misuse, "extra operand '-V'"},
  }, aliased);
  // clang-format on
}

// With options that begin alike, a prefix of more than one is refused,
// unless it is one of them whole.
TEST(command_line_parser, refuses_a_prefix_of_more_than_one_option) {
  constexpr long_option alike[] = {
      {"help", action::show_help},
      {"helper", action::run_dialogue},
      {"version", action::show_version},
      {"verbose", action::run_dialogue},
  };
  // clang-format off
  expect_parsed({
      {{"--help"}, action::show_help, ""},
      {{"--helpe"}, action::run_dialogue, ""},
      {{"--vers"}, action::show_version, ""},
      {{"--verb"}, action::run_dialogue, ""},
      {{"--hel"}, action::misuse,
       "option '--hel' is ambiguous; possibilities: '--help' '--helper'"},
      {{"--ver"}, action::misuse,
       "option '--ver' is ambiguous; possibilities: '--version' '--verbose'"},
      {{"--ver=1"}, action::misuse,
       "option '--ver=1' is ambiguous; possibilities: '--version' '--verbose'"},
      {{"--verb=1"}, action::misuse, "option '--verbose' doesn't allow an argument"},
      {{"--"}, action::run_dialogue, ""},
  }, alike);
  // clang-format on
  constexpr long_option whole_after_longer[] = {
      {"verbose", action::run_dialogue},
      {"version", action::show_version},
      {"ver", action::show_help},
  };
  expect_parsed({{{"--ver"}, action::show_help, ""},
                 {{"--verb"}, action::run_dialogue, ""},
                 {{"--ve"},
                  action::misuse,
                  "option '--ve' is ambiguous; possibilities: '--verbose' "
                  "'--version' '--ver'"}},
                whole_after_longer);
}

}  // namespace
}  // namespace temperature
