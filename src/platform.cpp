// What the platforms share: the program's message on standard error, but
// for where a long one is cut.

#include "platform.h"

#include <cstddef>
#include <cstring>
#include <string_view>

namespace temperature {

error_message::error_message() { put("temperature-calculator: "); }

// The destructor cannot report a failed write; the exit status tells.
error_message::~error_message() {
  put("\n");
  flush(size_);
}

void error_message::put(std::string_view piece) {
  while (!piece.empty()) {
    if (size_ == sizeof text_) flush(part_to_write());
    std::size_t n = piece.copy(text_ + size_, sizeof text_ - size_);
    size_ += n;
    piece.remove_prefix(n);
  }
}

void error_message::flush(std::size_t count) {
  write_message(standard_error, std::string_view(text_, count));
  std::memmove(text_, text_ + count, size_ - count);
  size_ -= count;
}

}  // namespace temperature
