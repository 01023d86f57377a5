#include "command_line.h"

#include <cstddef>
#include <optional>
#include <string_view>

namespace temperature {

namespace {

constexpr long_option own_options[] = {
    {"help", command_action::show_help},
    {"version", command_action::show_version},
};

command misuse(misuse_kind kind, std::string_view named) {
  return {command_action::misuse, kind, named};
}

// The pieces of an argument are cut here rather than by substr, whose check
// of its position throws, a call into the C++ runtime that the program
// otherwise needs nothing of. Every caller keeps at and count within text.
std::string_view piece(std::string_view text, std::size_t at,
                       std::size_t count) {
  return {text.data() + at, count};
}

std::string_view rest(std::string_view text, std::size_t at) {
  return piece(text, at, text.size() - at);
}

// An option's name without the "=value" that may follow it.
std::string_view name_of(std::string_view option) {
  std::size_t end = option.find('=');
  return end == std::string_view::npos ? option : piece(option, 0, end);
}

// Reads the long option spelt text, without its two dashes.
command read_long_option(std::string_view text,
                         std::span<const long_option> options) {
  std::string_view name = name_of(text);
  bool has_value = name.size() < text.size();
  const long_option* found = nullptr;
  int prefixed = 0;
  for (const long_option& option : options) {
    if (option.name == name) {
      found = &option;
      prefixed = 1;
      break;
    }
    if (option.name.starts_with(name)) {
      if (prefixed == 0) found = &option;
      ++prefixed;
    }
  }
  if (found == nullptr) return misuse(misuse_kind::unrecognized_option, text);
  if (prefixed > 1) return misuse(misuse_kind::ambiguous_option, text);
  if (has_value) return misuse(misuse_kind::needless_value, found->name);
  return {found->action, misuse_kind::none, {}};
}

// A UTF-8 sequence: how many bytes it has, and the range its second byte
// must lie in; its other bytes are 80 to BF.
struct utf8_sequence {
  std::size_t length;
  unsigned low;
  unsigned high;
};

// The sequence that a byte begins, with length 0 if it begins none. The
// second byte's range leaves out overlong forms, UTF-16 surrogates, code
// points beyond U+10FFFF, and the C1 controls (U+0080 to U+009F).
utf8_sequence sequence_begun_by(unsigned lead) {
  if (lead == 0xC2) return {2, 0xA0, 0xBF};
  if (lead > 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead > 0xE0 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  if (lead > 0xF0 && lead < 0xF4) return {4, 0x80, 0xBF};
  return {0, 0, 0};
}

// How many bytes at the start of text, which is not empty, make one
// printable character: 1 for printable ASCII, 2 to 4 for a valid UTF-8
// sequence; 0 for a control character or a byte that begins no valid
// sequence.
std::size_t printable_length(std::string_view text) {
  auto byte = [&](std::size_t i) {
    return static_cast<unsigned>(static_cast<unsigned char>(text[i]));
  };
  unsigned lead = byte(0);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  utf8_sequence sequence = sequence_begun_by(lead);
  if (sequence.length == 0 || text.size() < sequence.length) return 0;
  if (byte(1) < sequence.low || byte(1) > sequence.high) return 0;
  for (std::size_t i = 2; i < sequence.length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return sequence.length;
}

// Whether c means the same inside double quotes to a shell as it does to C.
bool same_in_double_quotes(char c) {
  constexpr std::string_view plain =
      " %+,-./:@]_'0123456789"
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  return plain.find(c) != std::string_view::npos;
}

void put_escaped(unsigned char byte, text_out& out) {
  constexpr std::string_view letters = "abtnvfr";
  char escape[4] = {'\\'};
  if (byte >= '\a' && byte <= '\r') {
    escape[1] = letters[byte - '\a'];
    out.put(std::string_view(escape, 2));
    return;
  }
  escape[1] = static_cast<char>('0' + (byte >> 6));
  escape[2] = static_cast<char>('0' + ((byte >> 3) & 7));
  escape[3] = static_cast<char>('0' + (byte & 7));
  out.put(std::string_view(escape, 4));
}

// Quotes prefix, which is printable and plain in double quotes, and text
// after it, as one.
void quote_after(std::string_view prefix, std::string_view text,
                 text_out& out) {
  bool escapes = false;
  bool single_quote = false;
  bool plain_in_double_quotes = true;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = printable_length(rest(text, i));
    if (n == 0) {
      escapes = true;
      break;
    }
    single_quote = single_quote || text[i] == '\'';
    plain_in_double_quotes =
        plain_in_double_quotes && (n > 1 || same_in_double_quotes(text[i]));
    i += n;
  }
  if (!escapes && single_quote && plain_in_double_quotes) {
    out.put("\"");
    out.put(prefix);
    out.put(text);
    out.put("\"");
    return;
  }
  out.put("'");
  out.put(prefix);
  bool escaping = false;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t n = printable_length(rest(text, i));
    if (n == 0) {
      if (!escaping) out.put("'$'");
      escaping = true;
      put_escaped(static_cast<unsigned char>(text[i]), out);
      ++i;
      continue;
    }
    if (text[i] == '\'') {
      // This closes whichever quotes are open and opens plain ones again.
      out.put("'\\''");
      escaping = false;
      ++i;
      continue;
    }
    if (escaping) out.put("''");
    escaping = false;
    // The printable run whole, up to the next quote or escape.
    std::size_t end = i + n;
    while (end < text.size() && text[end] != '\'') {
      std::size_t next = printable_length(rest(text, end));
      if (next == 0) break;
      end += next;
    }
    out.put(piece(text, i, end - i));
    i = end;
  }
  out.put("'");
}

void quote_dashed(std::string_view name, text_out& out) {
  quote_after("--", name, out);
}

}  // namespace

std::span<const long_option> program_options() { return own_options; }

command parse_command_line(int argc, const char* const* argv,
                           std::span<const long_option> options) {
  bool options_ended = false;
  std::optional<std::string_view> operand;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
#ifdef _WIN32
    // As Windows' own commands take it.
    if (!options_ended && argument == "/?")
      return {command_action::show_help, misuse_kind::none, {}};
#endif
    if (options_ended || argument == "-" || !argument.starts_with("-")) {
      if (!operand) operand = argument;
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    if (argument.starts_with("--"))
      return read_long_option(rest(argument, 2), options);
    // Short options are letters after one dash; the program has none, and
    // the first letter is the one at fault.
    return misuse(misuse_kind::short_option, piece(argument, 1, 1));
  }
  if (operand) return misuse(misuse_kind::extra_operand, *operand);
  return {};
}

void write_complaint(const command& misuse, text_out& out,
                     std::span<const long_option> options) {
  switch (misuse.misuse) {
    case misuse_kind::none:
      return;
    case misuse_kind::unrecognized_option:
      out.put("unrecognized option ");
      quote_dashed(misuse.named, out);
      return;
    case misuse_kind::ambiguous_option: {
      out.put("option ");
      quote_dashed(misuse.named, out);
      out.put(" is ambiguous; possibilities:");
      std::string_view name = name_of(misuse.named);
      for (const long_option& option : options) {
        if (!option.name.starts_with(name)) continue;
        out.put(" ");
        quote_dashed(option.name, out);
      }
      return;
    }
    case misuse_kind::needless_value:
      out.put("option ");
      quote_dashed(misuse.named, out);
      out.put(" doesn't allow an argument");
      return;
    case misuse_kind::short_option:
      out.put("invalid option -- ");
      quote(misuse.named, out);
      return;
    case misuse_kind::extra_operand:
      out.put("extra operand ");
      quote(misuse.named, out);
      return;
  }
}

void quote(std::string_view text, text_out& out) { quote_after({}, text, out); }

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
#ifdef _WIN32
         "  /?, --help     display this help and exit\n"
#else
         "      --help     display this help and exit\n"
#endif
         "      --version  output version information and exit\n"
         "\n"
         "Exit status is 0 when the dialogue has ended; 1 if standard input "
         "or output\n"
         "failed, or if standard output is the very file standard input "
         "reads (\"input\n"
         "file is output file\"); 2 for an unknown option or an argument.\n"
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
