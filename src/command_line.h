// The program's command line: --help, --version, or the dialogue.
#pragma once

#include <span>
#include <string_view>

namespace temperature {

enum class command_action { run_dialogue, show_help, show_version, misuse };

// A long option: its name without the dashes, and what it asks for.
struct long_option {
  std::string_view name;
  command_action action;
};

// --help and --version.
std::span<const long_option> program_options();

enum class misuse_kind {
  none,
  unrecognized_option,  // named: the option after its dashes, as given
  ambiguous_option,     // named: the option after its dashes, as given
  needless_value,       // named: the whole name of the option given a value
  short_option,         // named: its first letter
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
// option, as the program has none, is refused by its first letter. Then any
// operand is refused, the first one named, as the program takes none. On
// Windows "/?" is --help too.
command parse_command_line(
    int argc, const char* const* argv,
    std::span<const long_option> options = program_options());

// Receives a text piece by piece.
class text_out {
 public:
  virtual void put(std::string_view piece) = 0;

 protected:
  ~text_out() = default;
};

// Writes what is wrong in a misuse, as getopt_long words it, such as
// "unrecognized option '--colour'" or "extra operand 'readings.txt'", with
// every argument and option in it quoted. options must be those it was
// parsed with.
void write_complaint(const command& misuse, text_out& out,
                     std::span<const long_option> options = program_options());

// Quotes text for a message on a terminal as GNU coreutils quote a file
// name: in single quotes, a single quote written '\'' (or the whole in double
// quotes, when that needs no escapes), and each control character, and each
// byte that is not part of valid UTF-8, as a C escape within $'...'. So
// nothing in it can move the cursor, change colours or break the line.
void quote(std::string_view text, text_out& out);

// The texts of --help and --version, their lines ended.
std::string_view help_text();
std::string_view version_text();

}  // namespace temperature
