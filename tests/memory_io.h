// In-memory byte source and sink for driving the dialogue in tests. Both
// count the misuses a real console would suffer from: a read after the end
// of input (a second Ctrl-D at a terminal), a read or a write after a write
// error, and a retry after "not ready" without waiting first (a busy loop).
#pragma once

#include <cerrno>
#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"

namespace temperature {

inline void PrintTo(const io_status& status, std::ostream* os) {
  const char* names[] = {"none", "input", "output"};
  *os << "{" << names[static_cast<int>(status.failed)] << ", " << status.error
      << "}";
}

// Collects what is written. Each write takes at most the next of caps bytes,
// cycling through them (0, or no caps, means all). Once limit bytes have been
// taken, every write fails with error. If not_ready, every write first says
// -EAGAIN and takes bytes only after a wait, which fails with wait_error if
// that is set.
class memory_sink final : public byte_sink {
 public:
  long write(const char* data, std::size_t size) override {
    ++writes;
    if (failed) ++writes_after_error;
    if (not_ready && !ready_) {
      // Failing the write ends a busy loop instead of hanging the test.
      if (said_not_ready_) {
        ++busy_retries;
        failed = true;
        return -EIO;
      }
      said_not_ready_ = true;
      return -EAGAIN;
    }
    ready_ = false;
    said_not_ready_ = false;
    if (text.size() >= limit) {
      failed = true;
      return -error;
    }
    std::size_t cap = caps.empty() ? 0 : caps[next_cap_++ % caps.size()];
    if (cap != 0 && size > cap) size = cap;
    if (size > limit - text.size()) size = limit - text.size();
    text.append(data, size);
    return static_cast<long>(size);
  }

  int wait() override {
    ++waits;
    ready_ = true;
    return wait_error;
  }

  std::string text;
  std::vector<std::size_t> caps;
  std::size_t limit = std::string::npos;
  int error = 0;
  bool not_ready = false;
  int wait_error = 0;
  bool failed = false;
  int writes = 0;
  int waits = 0;
  int writes_after_error = 0;
  int busy_retries = 0;

 private:
  std::size_t next_cap_ = 0;
  bool ready_ = false;
  bool said_not_ready_ = false;
};

// Hands out its bytes at most chunk bytes per read (0 means all at once), so
// tests can split numbers and words across reads. When they are gone it says
// the end of input, or fails with error if that is set. If not_ready, every
// read first says -EAGAIN and hands out bytes only after a wait, which fails
// with wait_error if that is set. Given the sink, it also counts reads made
// after that sink failed.
class memory_source final : public byte_source {
 public:
  explicit memory_source(std::string_view data, std::size_t chunk = 0,
                         const memory_sink* sink = nullptr)
      : data_(data), chunk_(chunk), sink_(sink) {}

  long read(char* data, std::size_t size) override {
    ++reads;
    if (ended_) ++reads_after_end;
    if (sink_ != nullptr && sink_->failed) ++reads_after_write_error;
    if (not_ready && !ready_) {
      // Failing the read ends a busy loop instead of hanging the test.
      if (said_not_ready_) {
        ++busy_retries;
        return -EIO;
      }
      said_not_ready_ = true;
      return -EAGAIN;
    }
    ready_ = false;
    said_not_ready_ = false;
    if (chunk_ != 0 && size > chunk_) size = chunk_;
    if (size > data_.size()) size = data_.size();
    if (size == 0) {
      ended_ = true;
      return -error;
    }
    data_.copy(data, size);
    data_.remove_prefix(size);
    return static_cast<long>(size);
  }

  int wait() override {
    ++waits;
    ready_ = true;
    return wait_error;
  }

  int error = 0;
  bool not_ready = false;
  int wait_error = 0;
  int reads = 0;
  int waits = 0;
  int reads_after_end = 0;
  int reads_after_write_error = 0;
  int busy_retries = 0;

 private:
  std::string_view data_;
  std::size_t chunk_;
  const memory_sink* sink_;
  bool ended_ = false;
  bool ready_ = false;
  bool said_not_ready_ = false;
};

}  // namespace temperature
