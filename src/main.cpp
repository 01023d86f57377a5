// temperature-calculator: averages daily temperatures entered at a console.

#include <cstddef>
#include <cstring>
#include <string_view>

#include "command_line.h"
#include "console.h"
#include "dialogue.h"
#include "platform.h"

namespace {

// Gathers a message for standard error, to write it in one piece as long as
// it fits: one write keeps its lines together when other programs write
// there too.
class message final : public temperature::text_out {
 public:
  message() { append("temperature-calculator: "); }
  message(const message&) = delete;
  message& operator=(const message&) = delete;
  // Ends the line and writes the rest out; if that fails, the exit status
  // still tells.
  ~message() {
    append("\n");
    flush(size_);
  }

  void put(std::string_view piece) override { append(piece); }

 private:
  void append(std::string_view piece) {
    while (!piece.empty()) {
      if (size_ == sizeof text_) flush(whole_characters());
      std::size_t n = piece.copy(text_ + size_, sizeof text_ - size_);
      size_ += n;
      piece.remove_prefix(n);
    }
  }

  // The length of the text gathered without the UTF-8 character it may end
  // in, which could be cut off: a console that is written characters would
  // show each part as a wrong one. (The text is UTF-8 throughout: an
  // argument is quoted with the bytes outside it escaped.)
  std::size_t whole_characters() const {
    std::size_t end = size_;
    while (end > 0 && size_ - end < 3 && is_continuation(text_[end - 1])) --end;
    if (end > 0 && is_lead(text_[end - 1])) return end - 1;
    return size_;
  }

  static bool is_continuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
  }
  static bool is_lead(char c) { return static_cast<unsigned char>(c) >= 0xC0; }

  // Writes the first count bytes out, and keeps the rest for the next write.
  void flush(std::size_t count) {
    temperature::write_message(temperature::standard_error,
                               std::string_view(text_, count));
    std::memmove(text_, text_ + count, size_ - count);
    size_ -= count;
  }

  char text_[4096];
  std::size_t size_ = 0;
};

// Returns the exit status for how the streams fared, reporting a failure.
int report(temperature::io_status status) {
  if (status.failed == temperature::io_stream::none) return 0;
  message error;
  error.put(status.failed == temperature::io_stream::input ? "read error: "
                                                           : "write error: ");
  error.put(std::strerror(status.error));
  return 1;
}

// Names the option a person asks for the help with where the program runs:
// the help option's alias where it has one ("/?" on Windows), or else
// --help.
void put_help_option(temperature::text_out& out) {
  for (const temperature::long_option& option :
       temperature::program_options()) {
    if (option.action != temperature::command_action::show_help) continue;
    if (option.alias.empty()) {
      out.put("--");
      out.put(option.name);
    } else {
      out.put(option.alias);
    }
    return;
  }
}

int report_misuse(const temperature::command& command) {
  message error;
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

// The program on its arguments, UTF-8; returns its exit status.
int run(int argc, const char* const* argv) {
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
    message error;
    error.put("input file is output file");
    return 1;
  }
  temperature::descriptor_source in(temperature::standard_input);
  temperature::descriptor_sink out(temperature::standard_output);
  int status = report(temperature::run_dialogue(in, out));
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
