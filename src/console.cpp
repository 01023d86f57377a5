#include "console.h"

#include <cerrno>
#include <cstring>
#include <string_view>

namespace temperature {

namespace {

// The blanks of the C locale.
bool is_blank(int c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' ||
         c == '\r';
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

bool is_ascii_text(int c) { return is_blank(c) || (c >= 0x20 && c < 0x7F); }

// What the first bytes of input tell of its encoding: known is false while
// more bytes could change it. mark_size is the byte-order mark's, if any.
struct input_start {
  bool known;
  text_encoding encoding;
  std::size_t mark_size;
};

// Editors on Windows begin a UTF-8 text file with a byte-order mark, which
// would otherwise glue onto the first number and make it text. Windows
// PowerShell 5.1 and Notepad write UTF-16 with one; a second program that
// reads on in such a file, after the first, meets UTF-16 without it.
input_start tell_encoding(std::string_view held) {
  struct mark {
    std::string_view bytes;
    text_encoding encoding;
  };
  constexpr mark marks[] = {
      {"\xEF\xBB\xBF", text_encoding::bytes},
      {"\xFF\xFE", text_encoding::utf16_le},
      {"\xFE\xFF", text_encoding::utf16_be},
  };
  bool may_be_mark = false;
  for (const mark& m : marks) {
    if (held.starts_with(m.bytes)) return {true, m.encoding, m.bytes.size()};
    may_be_mark = may_be_mark || m.bytes.starts_with(held);
  }
  auto byte = [&](std::size_t i) {
    return static_cast<unsigned char>(held[i]);
  };
  if (held.size() >= 2 && is_ascii_text(byte(0)) && byte(1) == 0)
    return {true, text_encoding::utf16_le, 0};
  if (held.size() >= 2 && byte(0) == 0 && is_ascii_text(byte(1)))
    return {true, text_encoding::utf16_be, 0};
  bool may_be_unmarked =
      held.size() == 1 && (byte(0) == 0 || is_ascii_text(byte(0)));
  return {!may_be_mark && !may_be_unmarked, text_encoding::bytes, 0};
}

}  // namespace

item console::read_item() {
  if (write_error_ != 0) return {item_kind::end, 0};
  if (!in_started_) {
    in_started_ = true;
    settle_encoding();
  }
  int c = peek();
  while (is_blank(c)) {
    ++in_pos_;
    c = peek();
  }
  if (c < 0) return {item_kind::end, 0};
  return read_number();
}

item console::read_number() {
  bool negative = false;
  int c = peek();
  if (c == '+' || c == '-') {
    negative = c == '-';
    ++in_pos_;
    c = peek();
  }
  if (!is_digit(c)) {
    skip_word();
    return {item_kind::not_number, 0};
  }
  std::int64_t value = 0;
  while (is_digit(c)) {
    // Past the limit the digits are still consumed, but the value is pinned
    // there, so an arbitrarily long number never wraps around.
    if (value <= number_limit / 10)
      value = value * 10 + (c - '0');
    else
      value = number_limit;
    ++in_pos_;
    c = peek();
  }
  if (value > number_limit) value = number_limit;
  return {item_kind::number, negative ? -value : value};
}

void console::skip_word() {
  int c = peek();
  while (c >= 0 && !is_blank(c)) {
    ++in_pos_;
    c = peek();
  }
}

// Reads on while the bytes held may still begin otherwise; at the end of
// the input, they are bytes.
void console::settle_encoding() {
  for (;;) {
    input_start start = tell_encoding(std::string_view(in_buf_, in_size_));
    if (start.known) {
      encoding_ = start.encoding;
      in_pos_ = start.mark_size;
      break;
    }
    if (!read_more()) return;
  }
  if (encoding_ == text_encoding::bytes) return;
  in_size_ = narrow_utf16(in_buf_ + in_pos_, in_size_ - in_pos_, in_buf_);
  in_pos_ = 0;
}

// Narrows the size bytes of UTF-16 at raw, after the byte carried over, to
// a byte for each code unit at text, which may be raw itself: ASCII as it
// is, any other unit as 0x80, which the reader, as any byte beyond ASCII,
// takes for part of a word. Returns how many bytes it wrote.
std::size_t console::narrow_utf16(const char* raw, std::size_t size,
                                  char* text) {
  std::size_t written = 0;
  for (std::size_t i = 0; i < size; ++i) {
    int byte = static_cast<unsigned char>(raw[i]);
    if (carried_ < 0) {
      carried_ = byte;
      continue;
    }
    int unit = encoding_ == text_encoding::utf16_le ? carried_ | byte << 8
                                                    : carried_ << 8 | byte;
    carried_ = -1;
    text[written++] = unit < 0x80 ? static_cast<char>(unit) : '\x80';
  }
  return written;
}

bool console::fill() {
  in_pos_ = 0;
  in_size_ = 0;
  return read_more();
}

// Appends what the source gives to the input buffer: at least one
// character, unless the input has ended.
bool console::read_more() {
  // A read that may wait for a person must come after the prompt is shown.
  // A file is read without writing first: when it is also where the output
  // goes, the prompts must not land ahead of what is still to be read.
  if (in_.may_wait() && !flush()) return false;
  while (!in_ended_) {
    char* free_space = in_buf_ + in_size_;
    long n = read_source(free_space, in_capacity - in_size_);
    if (n <= 0) {
      in_ended_ = true;
      read_error_ = static_cast<int>(-n);
      // Half a code unit is no character.
      carried_ = -1;
      return false;
    }
    std::size_t added = static_cast<std::size_t>(n);
    if (encoding_ != text_encoding::bytes)
      added = narrow_utf16(free_space, added, free_space);
    in_size_ += added;
    if (added > 0) return true;
  }
  return false;
}

// One read of the source, which says how many bytes it gave, 0 at the end,
// or a negative errno value.
long console::read_source(char* data, std::size_t size) {
  long n = in_.read(data, size);
  // A descriptor left non-blocking has simply nothing yet: that is not the
  // end, and waiting for it keeps the process from spinning.
  while (n == -EAGAIN) {
    int error = in_.wait();
    if (error != 0) return -error;
    n = in_.read(data, size);
  }
  return n;
}

void console::write_through(std::string_view text) {
  while (!text.empty() && write_error_ == 0) {
    if (out_size_ == out_capacity && !flush()) return;
    std::size_t n = out_capacity - out_size_;
    if (n > text.size()) n = text.size();
    std::memcpy(out_buf_ + out_size_, text.data(), n);
    out_size_ += n;
    text.remove_prefix(n);
  }
}

void console::write_number(std::int64_t value) {
  char digits[24];
  char* end = digits + sizeof digits;
  char* p = end;
  // Negating in unsigned arithmetic keeps the most negative value defined.
  std::uint64_t magnitude = static_cast<std::uint64_t>(value);
  if (value < 0) magnitude = 0 - magnitude;
  do {
    *--p = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--p = '-';
  write(std::string_view(p, static_cast<std::size_t>(end - p)));
}

int write_all(byte_sink& out, std::string_view text) {
  while (!text.empty()) {
    long n = out.write(text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n != -EAGAIN) return n < 0 ? static_cast<int>(-n) : EIO;
    int error = out.wait();
    if (error != 0) return error;
  }
  return 0;
}

bool console::flush() {
  if (write_error_ == 0)
    write_error_ = write_all(out_, std::string_view(out_buf_, out_size_));
  out_size_ = 0;
  return write_error_ == 0;
}

io_status console::finish() {
  flush();
  // A script may run another command on the same input after this one, and
  // it must start just after the last character the dialogue used.
  std::size_t unused = in_size_ - in_pos_;
  if (encoding_ != text_encoding::bytes)
    unused = 2 * unused + (carried_ < 0 ? 0 : 1);
  if (unused > 0) in_.give_back(unused);
  if (write_error_ != 0) return {io_stream::output, write_error_};
  if (read_error_ != 0) return {io_stream::input, read_error_};
  return {};
}

}  // namespace temperature
