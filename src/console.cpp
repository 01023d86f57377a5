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

}  // namespace

item console::read_item() {
  if (write_error_ != 0) return {item_kind::end, 0};
  if (!in_started_) {
    in_started_ = true;
    skip_byte_order_mark();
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

// Editors on Windows begin a UTF-8 text file with these bytes, which would
// otherwise glue onto the first number and make it text.
void console::skip_byte_order_mark() {
  constexpr std::string_view mark = "\xEF\xBB\xBF";
  // The mark may come a byte per read: read on while it may still be one.
  for (;;) {
    std::string_view held(in_buf_, in_size_);
    if (held.starts_with(mark)) {
      in_pos_ = mark.size();
      return;
    }
    if (!mark.starts_with(held) || !read_more()) return;
  }
}

bool console::fill() {
  in_pos_ = 0;
  in_size_ = 0;
  return read_more();
}

// Appends what one read gives to the input buffer.
bool console::read_more() {
  // A read that may wait for a person must come after the prompt is shown.
  // A file is read without writing first: when it is also where the output
  // goes, the prompts must not land ahead of what is still to be read.
  if (in_.may_wait() && !flush()) return false;
  if (in_ended_) return false;
  char* free_space = in_buf_ + in_size_;
  std::size_t free_size = in_capacity - in_size_;
  long n = in_.read(free_space, free_size);
  // A descriptor left non-blocking has simply nothing yet: that is not the
  // end, and waiting for it keeps the process from spinning.
  while (n == -EAGAIN) {
    int error = in_.wait();
    if (error != 0) {
      n = -error;
      break;
    }
    n = in_.read(free_space, free_size);
  }
  if (n <= 0) {
    in_ended_ = true;
    read_error_ = static_cast<int>(-n);
    return false;
  }
  in_size_ += static_cast<std::size_t>(n);
  return true;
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
  if (in_pos_ < in_size_) in_.give_back(in_size_ - in_pos_);
  if (write_error_ != 0) return {io_stream::output, write_error_};
  if (read_error_ != 0) return {io_stream::input, read_error_};
  return {};
}

}  // namespace temperature
