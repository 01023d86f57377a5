// temperature-calculator: averages daily temperatures entered at a console.

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "dialogue.h"

namespace {

class fd_source final : public temperature::byte_source {
 public:
  explicit fd_source(int fd) : fd_(fd) {}

  long read(char* data, std::size_t size) override {
    for (;;) {
      ssize_t n = ::read(fd_, data, size);
      if (n >= 0) return n;
      if (errno != EINTR) return -errno;
    }
  }

 private:
  int fd_;
};

class fd_sink final : public temperature::byte_sink {
 public:
  explicit fd_sink(int fd) : fd_(fd) {}

  long write(const char* data, std::size_t size) override {
    for (;;) {
      ssize_t n = ::write(fd_, data, size);
      if (n >= 0) return n;
      if (errno != EINTR) return -errno;
    }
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
