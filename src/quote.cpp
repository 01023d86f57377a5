#include "quote.h"

#include <cstddef>
#include <string_view>

namespace temperature {

namespace {

// A UTF-8 sequence: how many bytes it has, and the range its second byte
// must lie in; its other bytes are 80 to BF.
struct utf8_sequence {
  std::size_t length;
  unsigned low;
  unsigned high;
};

// The sequence that a byte begins, with length 0 if it begins none. The
// second byte's range leaves out overlong forms, UTF-16 surrogates and code
// points beyond U+10FFFF.
utf8_sequence sequence_begun_by(unsigned lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead > 0xE0 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  if (lead > 0xF0 && lead < 0xF4) return {4, 0x80, 0xBF};
  return {0, 0, 0};
}

unsigned byte_at(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

// How many bytes of text from at, which is within it, make one printable
// character: 1 for printable ASCII, 2 to 4 for a valid UTF-8 sequence; 0 for
// a control character, C1 ones (U+0080 to U+009F) included, or a byte that
// begins no valid sequence.
std::size_t printable_length(std::string_view text, std::size_t at) {
  unsigned lead = byte_at(text, at);
  if (lead < 0x20 || lead == 0x7F) return 0;
  std::size_t length =
      utf8_character_length({text.data() + at, text.size() - at});
  if (lead == 0xC2 && length == 2 && byte_at(text, at + 1) < 0xA0) return 0;
  return length;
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
    std::size_t n = printable_length(text, i);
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
    std::size_t n = printable_length(text, i);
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
    // The character is cut out here rather than by substr, whose check of
    // its position throws, a call into the C++ runtime that the program
    // otherwise needs nothing of.
    out.put(std::string_view(text.data() + i, n));
    i += n;
  }
  out.put("'");
}

}  // namespace

std::size_t utf8_character_length(std::string_view text) {
  if (text.empty()) return 0;
  unsigned lead = byte_at(text, 0);
  if (lead < 0x80) return 1;
  utf8_sequence sequence = sequence_begun_by(lead);
  if (sequence.length == 0 || text.size() < sequence.length) return 0;
  unsigned second = byte_at(text, 1);
  if (second < sequence.low || second > sequence.high) return 0;
  for (std::size_t i = 2; i < sequence.length; ++i) {
    if (byte_at(text, i) < 0x80 || byte_at(text, i) > 0xBF) return 0;
  }
  return sequence.length;
}

void quote(std::string_view text, text_out& out) { quote_after({}, text, out); }

void quote_dashed(std::string_view name, text_out& out) {
  quote_after("--", name, out);
}

}  // namespace temperature
