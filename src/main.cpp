// temperature-calculator: averages daily temperatures entered at a console.

#include <algorithm>
#include <cstring>
#include <span>
#include <string_view>

#include "command_line.h"
#include "console.h"
#include "dialogue.h"
#include "platform.h"

namespace {

// Returns the exit status for how the streams fared, reporting a failure.
int report(temperature::io_status status) {
  if (status.failed == temperature::io_stream::none) return 0;
  temperature::error_message error;
  error.put(status.failed == temperature::io_stream::input ? "read error: "
                                                           : "write error: ");
  error.put(std::strerror(status.error));
  return 1;
}

// Names the option a person asks for the help with where the program runs:
// the help option's alias where it has one ("/?" on Windows), or else
// --help.
void put_help_option(temperature::text_out& out) {
  std::span<const temperature::long_option> options =
      temperature::program_options();
  // libc++ 14, which the libc++ build uses, has no std::ranges::find.
  auto help = std::find_if(
      options.begin(), options.end(), [](const temperature::long_option& o) {
        return o.action == temperature::command_action::show_help;
      });
  if (help == options.end()) return;
  if (!help->alias.empty()) {
    out.put(help->alias);
    return;
  }
  out.put("--");
  out.put(help->name);
}

int report_misuse(const temperature::command& command) {
  temperature::error_message error;
  temperature::write_complaint(command, error);
  error.put("\nTry 'temperature-calculator ");
  put_help_option(error);
  error.put("' for more information.");
  return 2;
}

// Writes text whole to standard output.
int show(std::string_view text) {
  temperature::descriptor_sink out(temperature::standard_output);
  int error = temperature::write_all(out, text);
  return report({error == 0 ? temperature::io_stream::none
                            : temperature::io_stream::output,
                 error});
}

int run_dialogue() {
  // The prompts written into the file would be read back as answers, and
  // the file would grow for as long as the disk allows.
  if (temperature::is_unread_input(temperature::standard_input,
                                   temperature::standard_output)) {
    temperature::error_message error;
    error.put("input file is output file");
    return 1;
  }
  temperature::descriptor_source in(temperature::standard_input);
  temperature::descriptor_sink out(temperature::standard_output);
  return report(temperature::run_dialogue(in, out));
}

// Does what the command line asks for; returns the exit status.
int answer(const temperature::command& command) {
  switch (command.action) {
    case temperature::command_action::misuse:
      return report_misuse(command);
    case temperature::command_action::show_help:
      return show(temperature::help_text());
    case temperature::command_action::show_version:
      return show(temperature::version_text());
    case temperature::command_action::run_dialogue:
      break;
  }
  return run_dialogue();
}

// The program on its arguments, UTF-8; returns its exit status.
int run(int argc, const char* const* argv) {
  int status = answer(temperature::parse_command_line(argc, argv));
  // A window opened for the program alone, as for a file dropped on it,
  // would close with what it said, a refusal as much as the last answer.
  temperature::hold_own_console(temperature::standard_input,
                                temperature::standard_output);
  return status;
}

}  // namespace

#ifdef _WIN32
// Linked with -municode (cmake/windows.cmake), which starts the program here.
int wmain(int argc, wchar_t* argv[]) {
  temperature::utf8_arguments arguments(argc, argv);
  return run(arguments.count(), arguments.values());
}
#else
int main(int argc, char* argv[]) { return run(argc, argv); }
#endif
