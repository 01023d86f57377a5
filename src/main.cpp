// temperature-calculator: averages daily temperatures entered at a console.

#ifdef _WIN32
#include <io.h>
#else
#include <poll.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "dialogue.h"

namespace {

constexpr int stdin_fd = 0;
constexpr int stdout_fd = 1;

// Runs a read or write again when a signal interrupted it. Returns its count,
// or a negative errno value, -EAGAIN however the system spells "try again".
template <typename system_call>
long retry_interrupted(system_call call) {
  for (;;) {
    auto n = call();
    if (n >= 0) return static_cast<long>(n);
    if (errno == EAGAIN || errno == EWOULDBLOCK) return -EAGAIN;
    if (errno != EINTR) return -errno;
  }
}

#ifdef _WIN32

// The C runtime keeps standard input and output in text mode: a line feed is
// written as CR LF, and Ctrl-Z ends the input at a console.
long read_fd(int fd, char* data, std::size_t size) {
  unsigned count = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
  return retry_interrupted([&] { return _read(fd, data, count); });
}

long write_fd(int fd, const char* data, std::size_t size) {
  unsigned count = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
  return retry_interrupted([&] { return _write(fd, data, count); });
}

// The C runtime's descriptors block, and it offers nothing to wait on, so a
// "try again" is reported as the failure it is there.
int wait_for_input(int) { return EAGAIN; }
int wait_for_output(int) { return EAGAIN; }

#else

long read_fd(int fd, char* data, std::size_t size) {
  return retry_interrupted([&] { return ::read(fd, data, size); });
}

long write_fd(int fd, const char* data, std::size_t size) {
  return retry_interrupted([&] { return ::write(fd, data, size); });
}

// Waits until fd is ready for events, or has hung up or failed, which the
// next read or write then reports. Returns 0, or the errno value of poll.
int wait_until_ready(int fd, short events) {
  pollfd ready = {fd, events, 0};
  while (poll(&ready, 1, -1) < 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

int wait_for_input(int fd) { return wait_until_ready(fd, POLLIN); }
int wait_for_output(int fd) { return wait_until_ready(fd, POLLOUT); }

#endif

class fd_source final : public temperature::byte_source {
 public:
  explicit fd_source(int fd) : fd_(fd) {}

  long read(char* data, std::size_t size) override {
    return read_fd(fd_, data, size);
  }
  int wait() override { return wait_for_input(fd_); }

 private:
  int fd_;
};

class fd_sink final : public temperature::byte_sink {
 public:
  explicit fd_sink(int fd) : fd_(fd) {}

  long write(const char* data, std::size_t size) override {
    return write_fd(fd_, data, size);
  }
  int wait() override { return wait_for_output(fd_); }

 private:
  int fd_;
};

}  // namespace

int main() {
  fd_source in(stdin_fd);
  fd_sink out(stdout_fd);
  temperature::io_status status = temperature::run_dialogue(in, out);
  if (status.failed == temperature::io_stream::none) return 0;
  const char* what =
      status.failed == temperature::io_stream::input ? "read" : "write";
  // NOLINTNEXTLINE(cert-err33-c): if this fails too, the status still tells.
  std::fprintf(stderr, "temperature-calculator: %s error: %s\n", what,
               std::strerror(status.error));
  return 1;
}
