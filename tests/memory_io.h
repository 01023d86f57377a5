// In-memory byte source and sink for driving the dialogue in tests.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console.h"

namespace temperature {

// Hands out its bytes at most chunk bytes per read (0 means all at once), so
// tests can split numbers and words across reads.
class memory_source final : public byte_source {
 public:
  explicit memory_source(std::string_view data, std::size_t chunk = 0)
      : data_(data), chunk_(chunk) {}

  long read(char* data, std::size_t size) override {
    ++reads;
    if (chunk_ != 0 && size > chunk_) size = chunk_;
    if (size > data_.size()) size = data_.size();
    data_.copy(data, size);
    data_.remove_prefix(size);
    return static_cast<long>(size);
  }

  int reads = 0;

 private:
  std::string_view data_;
  std::size_t chunk_;
};

// Collects what is written. It can take at most chunk bytes per write (0
// means all), and fail with error once limit bytes have been taken.
class memory_sink final : public byte_sink {
 public:
  long write(const char* data, std::size_t size) override {
    ++writes;
    if (text.size() >= limit) return -error;
    if (chunk != 0 && size > chunk) size = chunk;
    if (size > limit - text.size()) size = limit - text.size();
    text.append(data, size);
    return static_cast<long>(size);
  }

  std::string text;
  int writes = 0;
  std::size_t chunk = 0;
  std::size_t limit = std::string::npos;
  int error = 0;
};

}  // namespace temperature
