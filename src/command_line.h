// The program's command line: --help, --version, or the dialogue.
#pragma once

#include <span>
#include <string_view>

#include "text_out.h"

namespace temperature {

enum class command_action { run_dialogue, show_help, show_version, misuse };

// A long option: its name without the dashes, what it asks for, and an
// argument that asks for the same when it is given whole, such as Windows'
// "/?" for help (empty for none).
struct long_option {
  std::string_view name;
  command_action action;
  std::string_view alias = {};
};

// --help and --version, as the program takes them on POSIX systems, and on
// Windows, where "/?" asks for help too, as it does of Windows' own commands.
std::span<const long_option> posix_options();
std::span<const long_option> windows_options();

// The options of the system the program is built for.
std::span<const long_option> program_options();

enum class misuse_kind {
  none,
  unrecognized_option,  // named: the option after its dashes, as given
  ambiguous_option,     // named: the option after its dashes, as given
  needless_value,       // named: the whole name of the option given a value
  short_option,         // named: its first character (see parse_command_line)
  extra_operand,        // named: the first operand
};

// What the command line asks for, and for misuse what is wrong with which
// argument. named points into the arguments.
struct command {
  command_action action = command_action::run_dialogue;
  misuse_kind misuse = misuse_kind::none;
  std::string_view named;
};

// Reads the arguments after argv[0] as GNU programs' getopt_long does:
// every option before "--" counts, wherever it stands among the operands,
// and the first one decides. A long option may be shortened to any prefix
// that only one of options begins with, and takes no "=value". A short
// option, as the program has none, is refused by its first character: its
// first UTF-8 character, or its first byte where that begins none. Then any
// operand is refused, the first one named, as the program takes none. An
// option's alias before "--" asks for what the option does, wherever it
// stands, and the first one decides as an option does.
command parse_command_line(
    int argc, const char* const* argv,
    std::span<const long_option> options = program_options());

// Writes what is wrong in a misuse, as getopt_long words it, such as
// "unrecognized option '--colour'" or "extra operand 'readings.txt'", with
// every argument and option in it quoted. options must be those it was
// parsed with.
void write_complaint(const command& misuse, text_out& out,
                     std::span<const long_option> options = program_options());

// The texts of --help and --version, their lines ended.
std::string_view help_text();
std::string_view version_text();

}  // namespace temperature
