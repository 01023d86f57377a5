// Standard input and output as the system hands them over: descriptors read
// and written as the console's byte source and sink, and what the platform
// can tell about them; messages written as the system's console shows
// them, and on Windows the arguments as typed. src/platform_posix.cpp and
// src/platform_windows.cpp each define all of it for their systems, but
// for what src/platform.cpp defines for both.
#pragma once

#include <cerrno>
#include <cstddef>
#include <string_view>
#ifdef _WIN32
#include <string>
#include <vector>
#endif

#include "console.h"
#include "text_out.h"

namespace temperature {

// For the two platforms' files: runs a read or write again when a signal
// interrupted it. Returns its count, or a negative errno value, -EAGAIN
// however the system spells "try again".
template <typename system_call>
long retry_interrupted(system_call call) {
  for (;;) {
    auto n = call();
    if (n >= 0) return static_cast<long>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK) return -EAGAIN;
    if (errno != EINTR) return -errno;
  }
}

inline constexpr int standard_input = 0;
inline constexpr int standard_output = 1;
inline constexpr int standard_error = 2;

// Input read from a descriptor. Whether it can give input back and whether a
// read may wait are settled once, when it is made: a file can be set back
// and never makes a read wait; a pipe, a terminal or a socket can't be set
// back and may. On Windows a file is switched to binary mode here, and its
// reads end at a Ctrl-Z as text mode's do.
class descriptor_source final : public byte_source {
 public:
  explicit descriptor_source(int fd);

  // A read interrupted by a signal is made again; "try again", however the
  // system spells it, is -EAGAIN.
  long read(char* data, std::size_t size) override;
  // Where the system offers no way to wait (Windows), returns EAGAIN, so
  // that the read fails as it is.
  int wait() override;
  bool may_wait() const override { return may_wait_; }
  void give_back(std::size_t count) override;

 private:
  int fd_;
  bool can_give_back_;
  bool may_wait_;
};

// Output written to a descriptor, with the same retries and waits as
// descriptor_source.
class descriptor_sink final : public byte_sink {
 public:
  explicit descriptor_sink(int fd) : fd_(fd) {}

  long write(const char* data, std::size_t size) override;
  int wait() override;

 private:
  int fd_;
};

// Returns whether out_fd is the very file that in_fd reads, with some of it
// still to read, so that what is written would be read back. Neither
// descriptor is read, written or moved. When the system cannot tell two
// files apart at all, it answers no.
bool is_unread_input(int in_fd, int out_fd);

// Writes a message, UTF-8, whole to fd: to a Windows console as the
// characters it holds, which the console shows whatever its code page;
// anywhere else as its bytes. Returns 0, or the errno value of the write
// that failed (EIO for a console's).
int write_message(int fd, std::string_view text);

// The program's message on standard error, "temperature-calculator: ", the
// pieces put and a line end, written when it is destroyed: in one write as
// long as it fits its buffer, which keeps its lines together when other
// programs write there too; a longer one in parts, each of whole UTF-8
// characters where the console needs them so. A write that fails is not
// reported: the exit status tells that something went wrong.
class error_message final : public text_out {
 public:
  error_message();
  error_message(const error_message&) = delete;
  error_message& operator=(const error_message&) = delete;
  ~error_message();

  void put(std::string_view piece) override;

 private:
  // How much of the text gathered to write when the buffer is full; each
  // platform defines it.
  std::size_t part_to_write() const;
  // Writes the first count bytes out, and keeps the rest for the next write.
  void flush(std::size_t count);

  char text_[4096];
  std::size_t size_ = 0;
};

// On Windows, waits for Enter when the program is alone at a console that it
// both reads and shows its output on, as when a double click in Explorer,
// or a file dropped on it, opened it, whose window would otherwise close
// with the program and take its last words with it; returns at once otherwise
// (input from a file or a pipe can bring no Enter from the person), and
// whenever the console fails. Does nothing elsewhere.
void hold_own_console(int in_fd, int out_fd);

#ifdef _WIN32
// The arguments wmain receives, as typed in UTF-16, in UTF-8 for the
// command line's parser: main's would come in the ANSI code page, which
// turns a character it lacks into another or into '?'. A lone surrogate
// becomes U+FFFD, and an argument the system cannot convert an empty one.
class utf8_arguments {
 public:
  utf8_arguments(int argc, const wchar_t* const* argv);
  utf8_arguments(const utf8_arguments&) = delete;
  utf8_arguments& operator=(const utf8_arguments&) = delete;

  int count() const { return static_cast<int>(values_.size()) - 1; }
  // argv's like: count() texts, then a null pointer.
  const char* const* values() const { return values_.data(); }

 private:
  std::string text_;
  std::vector<const char*> values_;
};
#endif

}  // namespace temperature
