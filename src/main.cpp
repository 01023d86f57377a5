// temperature-calculator: averages daily temperatures entered at a console.

#include <cstring>
#include <string>
#include <string_view>

#include "command_line.h"
#include "console.h"
#include "dialogue.h"
#include "platform.h"

namespace {

// Writes a line to standard error; if that fails too, the exit status
// still tells.
void complain(std::string_view what) {
  temperature::descriptor_sink err(temperature::standard_error);
  std::string line = "temperature-calculator: ";
  line.append(what);
  line += '\n';
  temperature::write_all(err, line);
}

// Returns the exit status for how the streams fared, reporting a failure.
int report(temperature::io_status status) {
  if (status.failed == temperature::io_stream::none) return 0;
  std::string what = status.failed == temperature::io_stream::input
                         ? "read error: "
                         : "write error: ";
  what += std::strerror(status.error);
  complain(what);
  return 1;
}

int report_misuse(const temperature::command& command) {
  std::string lines = command.complaint;
  lines += "\nTry 'temperature-calculator --help' for more information.";
  complain(lines);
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

}  // namespace

int main(int argc, char* argv[]) {
  temperature::command command = temperature::parse_command_line(argc, argv);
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
  // The prompts written into the file would be read back as answers, and
  // the file would grow for as long as the disk allows.
  if (temperature::is_unread_input(temperature::standard_input,
                                   temperature::standard_output)) {
    complain("input file is output file");
    return 1;
  }
  temperature::descriptor_source in(temperature::standard_input);
  temperature::descriptor_sink out(temperature::standard_output);
  int status = report(temperature::run_dialogue(in, out));
  temperature::hold_own_console(temperature::standard_output);
  return status;
}
