#include "command_line.h"

namespace temperature {

namespace {

command misuse(std::string_view complaint, std::string_view argument) {
  return {command_action::misuse, complaint, argument};
}

// Returns the option's command, or misuse if the program has no such option.
command read_option(std::string_view option) {
  if (option == "--help") return {command_action::show_help, {}, {}};
  if (option == "--version") return {command_action::show_version, {}, {}};
  if (option.starts_with("--")) return misuse("unrecognized option", option);
  // Short options are letters after one dash; the program has none, and the
  // first letter is the one at fault.
  return misuse("invalid option --", option.substr(1, 1));
}

}  // namespace

command parse_command_line(int argc, const char* const* argv) {
  bool options_ended = false;
  std::string_view operand;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (options_ended || argument == "-" || !argument.starts_with("-")) {
      if (operand.data() == nullptr) operand = argument;
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    return read_option(argument);
  }
  if (operand.data() != nullptr) return misuse("extra operand", operand);
  return {command_action::run_dialogue, {}, {}};
}

std::string_view help_text() {
  return "Usage: temperature-calculator [OPTION]\n"
         "Ask for the high and low temperatures of 3 to 10 days, show them as "
         "a table,\n"
         "then tell the average temperature of days 1 to K for each K asked, "
         "until a\n"
         "negative number. The numbers are read from standard input and the "
         "dialogue\n"
         "is written to standard output.\n"
         "\n"
         "      --help     display this help and exit\n"
         "      --version  output version information and exit\n"
         "\n"
         "Exit status is 0 when the dialogue has ended, 1 if standard input "
         "or output\n"
         "failed, and 2 for an unknown option or an argument.\n"
         "\n"
#ifdef _WIN32
         "Full documentation: README.txt, beside the program.\n";
#else
         "Full documentation: man temperature-calculator\n";
#endif
}

std::string_view version_text() {
  return "temperature-calculator " TEMPERATURE_VERSION
         "\n"
         "Copyright (c) 2026 the temperature-calculator authors\n"
         "License MIT: <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace temperature
