// The program's command line: --help, --version, or the dialogue.
#pragma once

#include <string_view>

namespace temperature {

enum class command_action { run_dialogue, show_help, show_version, misuse };

// What the command line asks for. For misuse, complaint says what is wrong
// with argument, as in "unrecognized option '--colour'".
struct command {
  command_action action;
  std::string_view complaint;
  std::string_view argument;
};

// Reads the arguments as GNU programs do: every option before "--" counts,
// wherever it stands among the operands, and the first one decides. An
// unknown option comes first, then any operand, as the program takes none.
command parse_command_line(int argc, const char* const* argv);

// The texts of --help and --version, their lines ended.
std::string_view help_text();
std::string_view version_text();

}  // namespace temperature
