// The command line read in-process, as a table of arguments and what they
// ask for, and the quoting that keeps an argument named in a message from
// reaching the terminal as anything but text.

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

std::string quoted(std::string_view text) {
  collected out;
  quote(text, out);
  return out.text;
}

TEST(command_line_parser, reads_options_and_operands_as_getopt_long_does) {
  // clang-format off
  expect_parsed({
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
      {{"-\xc3\xa9"}, action::misuse, "invalid option -- ''$'\\303'"},
#ifdef _WIN32
      {{"/?"}, action::show_help, ""},
      {{"readings.txt", "/?"}, action::show_help, ""},
#else
      // A path elsewhere, like any other operand.
      {{"/?"}, action::misuse, "extra operand '/?'"},
      {{"readings.txt", "/?"}, action::misuse, "extra operand 'readings.txt'"},
#endif
      {{"--", "/?"}, action::misuse, "extra operand '/?'"},
      {{"/x"}, action::misuse, "extra operand '/x'"},
  });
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

struct quote_case {
  std::string_view text;
  std::string_view quoted;
};

TEST(command_line_parser, quotes_as_coreutils_quotes_a_file_name) {
  using namespace std::string_view_literals;
  // clang-format off
  const quote_case cases[] = {
      {""sv,                   R"('')"sv},
      {"readings.txt"sv,       R"('readings.txt')"sv},
      {"a b"sv,                R"('a b')"sv},
      {"$HOME `x` \\ \"!*"sv,  R"('$HOME `x` \ "!*')"sv},
      {"it's"sv,               R"("it's")"sv},
      {"'"sv,                  R"("'")"sv},
      {"i'té"sv,               R"("i'té")"sv},
      {"it's $HOME"sv,         R"('it'\''s $HOME')"sv},
      {"a\"b'"sv,              R"('a"b'\''')"sv},
      {"a\nb"sv,               R"('a'$'\n''b')"sv},
      {"x\n"sv,                R"('x'$'\n')"sv},
      {"\n\n"sv,               R"(''$'\n\n')"sv},
      {"\x1b[1mX"sv,           R"(''$'\033''[1mX')"sv},
      {"\a\b\t\n\v\f\r"sv,     R"(''$'\a\b\t\n\v\f\r')"sv},
      {"\x01\x1f\x7f"sv,       R"(''$'\001\037\177')"sv},
      {"\0x"sv,                R"(''$'\000''x')"sv},
      {"'\x1b"sv,              R"(''\'''$'\033')"sv},
      {"\x1b'"sv,              R"(''$'\033'\''')"sv},
      {"a'b\x1b" "c"sv,        R"('a'\''b'$'\033''c')"sv},
      // UTF-8 is shown as it is, but for the C1 controls; any byte that is
      // not part of valid UTF-8 is escaped, on its own.
      {"é € 😀 \xc2\xa0"sv,    "'é € 😀 \xc2\xa0'"sv},
      {"\xc2\x85"sv,           R"(''$'\302\205')"sv},
      {"\xc2\x9b" "2J"sv,      R"(''$'\302\233''2J')"sv},
      {"\x9b" "2J"sv,          R"(''$'\233''2J')"sv},
      {"\xff"sv,               R"(''$'\377')"sv},
      {"\xe2\x82"sv,           R"(''$'\342\202')"sv},
      {"\xe2\x82x"sv,          R"(''$'\342\202''x')"sv},
      {"\xf0\x9f\x98"sv,       R"(''$'\360\237\230')"sv},
      {"\xc0\xaf"sv,           R"(''$'\300\257')"sv},
      {"\xe0\x80\xaf"sv,       R"(''$'\340\200\257')"sv},
      {"\xed\xa0\x80"sv,       R"(''$'\355\240\200')"sv},
      {"\xf4\x90\x80\x80"sv,   R"(''$'\364\220\200\200')"sv},
      {"\xf5\x80\x80\x80"sv,   R"(''$'\365\200\200\200')"sv},
      {"\xc3\xa9\xa9"sv,       "'\xc3\xa9'$'\\251'"sv},
  };
  // clang-format on
  for (const quote_case& c : cases)
    EXPECT_EQ(quoted(c.text), c.quoted)
        << "text: " << testing::PrintToString(std::string(c.text));
}

}  // namespace
}  // namespace temperature
