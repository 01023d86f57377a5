// temperature-calculator: averages daily temperatures entered at a console.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dialogue.h"

namespace {

// Runs a read or write again when a signal interrupted it. Returns its count,
// or a negative errno value.
template <typename system_call>
long retry_interrupted(system_call call) {
  for (;;) {
    ssize_t n = call();
    if (n >= 0) return n;
    if (errno != EINTR) return -errno;
  }
}

class fd_source final : public temperature::byte_source {
 public:
  explicit fd_source(int fd) : fd_(fd) {}

  long read(char* data, std::size_t size) override {
    return retry_interrupted([&] { return ::read(fd_, data, size); });
  }

 private:
  int fd_;
};

class fd_sink final : public temperature::byte_sink {
 public:
  explicit fd_sink(int fd) : fd_(fd) {}

  long write(const char* data, std::size_t size) override {
    return retry_interrupted([&] { return ::write(fd_, data, size); });
  }

 private:
  int fd_;
};

}  // namespace

int main() {
  fd_source in(STDIN_FILENO);
  fd_sink out(STDOUT_FILENO);
  int error = temperature::run_dialogue(in, out);
  if (error == 0) return 0;
  std::fprintf(stderr, "temperature-calculator: write error: %s\n",
               std::strerror(error));
  return 1;
}
