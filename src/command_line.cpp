/*
 * Turns the arguments into one command value and supplies the texts the program can answer with.
 * Parsing walks the arguments once and stops at the first option or alias, or at the first one it
 * must refuse; an operand is only remembered until the walk is over. The resulting command holds
 * views into the arguments or the option tables, so these must outlive it. A misuse is worded
 * later, by write_complaint, which looks at the option table again and so needs the one the parser
 * used.
 */
#include "command_line.h"

#include <cstddef>
#include <optional>
#include <string_view>

#include "quote.h"

namespace temperature {

namespace {

// The order here is also the order in which an ambiguous option's possibilities are listed. The
// array is constant and static, so spans and names taken from it stay valid for the whole run.
constexpr long_option posix_own_options[] = {
    {"help", command_action::show_help},
    {"version", command_action::show_version},
};

// Windows' own commands answer "/?" with their help.
constexpr long_option windows_own_options[] = {
    {"help", command_action::show_help, "/?"},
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
  // The first equals sign ends the name, so "help=a=b" gives "help".
  std::size_t end = option.find('=');
  return end == std::string_view::npos ? option : piece(option, 0, end);
}

// Reads the long option spelt text, without its two dashes.
command read_long_option(std::string_view text,
                         std::span<const long_option> options) {
  std::string_view name = name_of(text);
  // An empty value counts too: "help=" has five characters against the name's four.
  bool has_value = name.size() < text.size();
  const long_option* found = nullptr;
  int prefixed = 0;
  for (const long_option& option : options) {
    // An exact name settles the search at once, even if it also begins a longer option's name.
    if (option.name == name) {
      found = &option;
      prefixed = 1;
      break;
    }
    // found is the last match here, which matters only when it is the sole one. "v" matches
    // version alone, while the empty name in "--=x" begins every name and so is ambiguous.
    if (option.name.starts_with(name)) {
      found = &option;
      ++prefixed;
    }
  }
  if (found == nullptr) return misuse(misuse_kind::unrecognized_option, text);
  if (prefixed > 1) return misuse(misuse_kind::ambiguous_option, text);
  // Tested last, once one option is certain, so "--vers=1" is reported under the table's full
  // name, version.
  if (has_value) return misuse(misuse_kind::needless_value, found->name);
  return {found->action, misuse_kind::none, {}};
}

// The option that argument is the alias of, or null.
const long_option* aliased_by(std::string_view argument,
                              std::span<const long_option> options) {
  for (const long_option& option : options) {
    // Without the test for an empty alias, an empty argument would match the first option that has
    // none.
    if (!option.alias.empty() && option.alias == argument) return &option;
  }
  return nullptr;
}

}  // namespace

std::span<const long_option> posix_options() { return posix_own_options; }

std::span<const long_option> windows_options() { return windows_own_options; }

std::span<const long_option> program_options() {
#ifdef _WIN32
  return windows_options();
#else
  return posix_options();
#endif
}

command parse_command_line(int argc, const char* const* argv,
                           std::span<const long_option> options) {
  bool options_ended = false;
  // Optional, because an empty argument is an operand too and must be told apart from no operand.
  std::optional<std::string_view> operand;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    // Looked up before the operand test, which would otherwise take "/?" for an operand, as it has
    // no dash.
    const long_option* aliased =
        options_ended ? nullptr : aliased_by(argument, options);
    if (aliased != nullptr) return {aliased->action, misuse_kind::none, {}};
    // After "--" even another "--" is an operand.
    if (options_ended || argument == "-" || !argument.starts_with("-")) {
      // The walk goes on, so "x --help" still shows the help.
      if (!operand) operand = argument;
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    if (argument.starts_with("--"))
      return read_long_option(rest(argument, 2), options);
    // Short options are characters after one dash; the program has none,
    // and the first character is the one at fault. A byte that begins no
    // UTF-8 character is named alone.
    std::size_t length = utf8_character_length(rest(argument, 1));
    // A lone "-" was taken as an operand above, so at least one byte follows the dash here.
    return misuse(misuse_kind::short_option,
                  piece(argument, 1, length == 0 ? 1 : length));
  }
  if (operand) return misuse(misuse_kind::extra_operand, *operand);
  // The default command runs the dialogue; a lone "--" ends here too.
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
      // The value is cut off as in parsing, so the same options match again.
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
         "file is output file\"); 2 for an unknown option, an option given a "
         "value, or\n"
         "an argument.\n"
         "\n"
#ifdef _WIN32
         "Full documentation: README.txt, beside the program.\n";
#else
         "Full documentation: man temperature-calculator\n";
#endif
}

std::string_view version_text() {
  // TEMPERATURE_VERSION must be a string literal, since it is joined to its neighbours at compile
  // time.
  return "temperature-calculator " TEMPERATURE_VERSION
         "\n"
         "Copyright (c) 2026 the temperature-calculator authors\n"
         "License MIT: <https://opensource.org/licenses/MIT>\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace temperature
