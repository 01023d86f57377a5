// Buffered console input and output over an abstract byte source and sink.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace temperature {

// Where the dialogue's input comes from: standard input, or memory in tests.
class byte_source {
 public:
  // Reads up to size bytes into data. Returns how many were read (more than
  // 0), 0 at the end of input, or a negative errno value on failure; -EAGAIN
  // means that nothing is there yet.
  virtual long read(char* data, std::size_t size) = 0;

  // Waits until a read may find bytes, after one said -EAGAIN. Returns 0, or
  // the errno value of a failed wait.
  virtual int wait() = 0;

  // Returns whether a read may have to wait for input to arrive, as from a
  // person, a pipe or a socket; a read from a regular file never waits.
  virtual bool may_wait() const = 0;

  // Gives back the last count bytes read, unused, so that whoever reads this
  // input next gets them, where the source can: a file can, a pipe or a
  // terminal cannot, and then they are silently gone.
  virtual void give_back(std::size_t count) = 0;

 protected:
  ~byte_source() = default;
};

// Where the dialogue's output goes: standard output, or memory in tests.
class byte_sink {
 public:
  // Writes some of the size bytes at data. Returns how many were written
  // (more than 0), or a negative errno value on failure; -EAGAIN means that
  // none can be taken yet.
  virtual long write(const char* data, std::size_t size) = 0;

  // Waits until a write may take bytes, after one said -EAGAIN. Returns 0, or
  // the errno value of a failed wait.
  virtual int wait() = 0;

 protected:
  ~byte_sink() = default;
};

// Writes text whole to out, waiting whenever out takes nothing yet. Returns
// 0, or the errno value of the write or wait that failed (EIO for a write
// that took nothing), after which nothing more is written.
int write_all(byte_sink& out, std::string_view text);

enum class item_kind { number, not_number, end };

// One whitespace-separated item of input. A number's value is exact within
// number_limit and clamped to plus or minus number_limit beyond it.
struct item {
  item_kind kind;
  std::int64_t value;
};

inline constexpr std::int64_t number_limit = 1'000'000'000'000'000'000;

enum class io_stream { none, input, output };

// How a session's input and output fared: the stream that failed, if any,
// and the errno value it failed with. A failed output outranks a failed
// input, since nothing more could be said to the user.
struct io_status {
  io_stream failed = io_stream::none;
  int error = 0;

  friend bool operator==(const io_status&, const io_status&) = default;
};

// How the input's characters are spelt in its bytes.
enum class text_encoding { bytes, utf16_le, utf16_be };

// The console owns both buffers because they are coupled: pending output is
// flushed just before a read that may wait, so every prompt is visible then.
// Before a read that cannot wait it stays buffered, to be written when the
// buffer fills or at the end.
class console {
 public:
  console(byte_source& in, byte_sink& out) : in_(in), out_(out) {}
  console(const console&) = delete;
  console& operator=(const console&) = delete;

  // Reads the next item, skipping blanks. A number is an optional sign and
  // digits, read up to the first non-digit, which stays unread; any other
  // run of non-blank characters is consumed whole and reported as
  // not_number. End of input, a read error and an earlier write error all
  // give end, and after that nothing is read again.
  //
  // The input is read as bytes (UTF-8, or any encoding of which ASCII is a
  // part), or as UTF-16 in either byte order. Its very start tells which: a
  // byte-order mark, UTF-8's or UTF-16's, which is skipped; or else, for
  // UTF-16, a first character in ASCII beside a zero byte, as no text of
  // bytes has a zero byte there. In UTF-16, an odd byte at the end of the
  // input is no character and is dropped.
  item read_item();

  // Buffers text for output. After a write error, output is dropped.
  void write(std::string_view text) {
    // Almost every piece fits in the buffer's free room; only the rest needs
    // the loop that flushes.
    if (text.size() <= out_capacity - out_size_ && write_error_ == 0) {
      std::memcpy(out_buf_ + out_size_, text.data(), text.size());
      out_size_ += text.size();
      return;
    }
    write_through(text);
  }
  void write_number(std::int64_t value);

  // Writes out whatever is buffered, gives the input read but not used back
  // to the source, in the source's bytes, and tells how input and output
  // fared.
  io_status finish();

 private:
  static constexpr std::size_t in_capacity = 16384;
  static constexpr std::size_t out_capacity = 16384;

  // Returns the next input byte without consuming it, or -1 at the end.
  int peek() {
    if (in_pos_ == in_size_ && !fill()) return -1;
    return static_cast<unsigned char>(in_buf_[in_pos_]);
  }
  bool fill();
  bool read_more();
  long read_source(char* data, std::size_t size);
  void settle_encoding();
  std::size_t narrow_utf16(const char* raw, std::size_t size, char* text);
  bool flush();
  void write_through(std::string_view text);
  item read_number();
  void skip_word();

  byte_source& in_;
  byte_sink& out_;
  std::size_t in_pos_ = 0;
  std::size_t in_size_ = 0;
  bool in_ended_ = false;
  bool in_started_ = false;
  text_encoding encoding_ = text_encoding::bytes;
  // In UTF-16, the first byte of a code unit whose second is still to come,
  // or -1.
  int carried_ = -1;
  int read_error_ = 0;
  std::size_t out_size_ = 0;
  int write_error_ = 0;
  char in_buf_[in_capacity];
  char out_buf_[out_capacity];
};

}  // namespace temperature
