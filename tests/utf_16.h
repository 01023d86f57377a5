// Text in UTF-16 as a file holds it, byte by byte: little-endian, as Windows
// PowerShell 5.1 and Notepad write it, or big-endian. A byte-order mark is
// there only where the text begins with one (u"\uFEFF...").
#pragma once

#include <string>
#include <string_view>

namespace temperature {

enum class byte_order { little_endian, big_endian };

inline std::string utf_16(std::u16string_view text,
                          byte_order order = byte_order::little_endian) {
  std::string bytes;
  for (char16_t unit : text) {
    char low = static_cast<char>(unit & 0xFF);
    char high = static_cast<char>(unit >> 8);
    bytes += order == byte_order::little_endian ? low : high;
    bytes += order == byte_order::little_endian ? high : low;
  }
  return bytes;
}

// ASCII text as the same characters in UTF-16.
inline std::u16string widened(std::string_view ascii) {
  return {ascii.begin(), ascii.end()};
}

}  // namespace temperature
