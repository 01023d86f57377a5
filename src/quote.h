// The quoting of a text that a message names, such as an argument.
#pragma once

#include <cstddef>
#include <string_view>

#include "text_out.h"

namespace temperature {

// The length of the UTF-8 character that text begins with: 1 for ASCII, 2 to
// 4 for a valid sequence; 0 for an empty text, or one that begins with a
// byte of no valid sequence (an overlong form, a UTF-16 surrogate, a code
// point beyond U+10FFFF, or a sequence cut short).
std::size_t utf8_character_length(std::string_view text);

// Quotes text for a message on a terminal in the style GNU coreutils quote a
// file name in: in single quotes, a single quote written '\'' (or the whole
// in double quotes, when that needs no escapes), and each control character,
// and each byte that is not part of valid UTF-8, as a C escape within $'...'.
// So nothing in it can move the cursor, change colours or break the line.
// Any other character of valid UTF-8 is shown as it is: what is printable is
// decided by UTF-8 alone, not by a locale's tables, so that the message reads
// the same on every system and in every locale.
void quote(std::string_view text, text_out& out);

// Quotes a long option's name with its two dashes, "--" and name after it,
// as quote quotes the whole.
void quote_dashed(std::string_view name, text_out& out);

}  // namespace temperature
