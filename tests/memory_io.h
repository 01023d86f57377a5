// In-memory byte source and sink for driving the dialogue in tests. Both
// count the misuses a real console would suffer from: a read after the end
// of input (a second Ctrl-D at a terminal), a write after a write error, and
// a retry after "not ready" without waiting first (a busy loop).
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

// Makes a source or sink say "not ready" once before each read or write, if
// not_ready, and let it through only after a wait. Trying again without a
// wait is a busy loop: it is counted, and the caller fails the operation so
// that the loop ends instead of hanging the test.
class readiness {
 public:
  enum class verdict { go, not_ready, busy };

  verdict check() {
    if (!not_ready || waited_) {
      waited_ = false;
      said_not_ready_ = false;
      return verdict::go;
    }
    if (said_not_ready_) {
      ++busy_retries;
      return verdict::busy;
    }
    said_not_ready_ = true;
    return verdict::not_ready;
  }
  void wait() { waited_ = true; }

  bool not_ready = false;
  int busy_retries = 0;

 private:
  bool waited_ = false;
  bool said_not_ready_ = false;
};

// Collects what is written. Each write takes at most the next of caps bytes,
// cycling through them (0, or no caps, means all). Once limit bytes have been
// taken, every write fails with error. With ready.not_ready, every write
// first says -EAGAIN and takes bytes only after a wait, which fails with
// wait_error if that is set.
class memory_sink final : public byte_sink {
 public:
  long write(const char* data, std::size_t size) override {
    ++writes;
    if (failed) ++writes_after_error;
    readiness::verdict v = ready.check();
    if (v == readiness::verdict::not_ready) return -EAGAIN;
    if (v == readiness::verdict::busy) {
      failed = true;
      return -EIO;
    }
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
    ready.wait();
    return wait_error;
  }

  std::string text;
  std::vector<std::size_t> caps;
  std::size_t limit = std::string::npos;
  int error = 0;
  readiness ready;
  int wait_error = 0;
  bool failed = false;
  int writes = 0;
  int waits = 0;
  int writes_after_error = 0;

 private:
  std::size_t next_cap_ = 0;
};

// Hands out its bytes at most chunk bytes per read (0 means all at once), so
// tests can split numbers and words across reads. When they are gone it says
// the end of input, or fails with error if that is set. With
// ready.not_ready, every read first says -EAGAIN and hands out bytes only
// after a wait, which fails with wait_error if that is set. Bytes given back
// are read again, as from a file; rest() is what a next reader would get.
class memory_source final : public byte_source {
 public:
  explicit memory_source(std::string_view data, std::size_t chunk = 0)
      : all_(data), data_(data), chunk_(chunk) {}

  long read(char* data, std::size_t size) override {
    ++reads;
    if (ended_) ++reads_after_end;
    readiness::verdict v = ready.check();
    if (v == readiness::verdict::not_ready) return -EAGAIN;
    if (v == readiness::verdict::busy) return -EIO;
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
    ready.wait();
    return wait_error;
  }

  bool may_wait() const override { return reads_may_wait; }

  // Giving back more than was read is counted, and nothing is given back.
  void give_back(std::size_t count) override {
    std::size_t read_so_far = all_.size() - data_.size();
    if (count > read_so_far) {
      ++bad_give_backs;
      return;
    }
    data_ = all_.substr(read_so_far - count);
  }

  std::string_view rest() const { return data_; }

  int error = 0;
  // A source that stands for a file, whose reads never wait, says false.
  bool reads_may_wait = true;
  readiness ready;
  int wait_error = 0;
  int reads = 0;
  int waits = 0;
  int reads_after_end = 0;
  int bad_give_backs = 0;

 private:
  std::string_view all_;
  std::string_view data_;
  std::size_t chunk_;
  bool ended_ = false;
};

}  // namespace temperature
