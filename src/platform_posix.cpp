// Standard input and output on POSIX systems.

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string_view>

#include "platform.h"

namespace temperature {

namespace {

// A pipe, a terminal or a socket cannot seek, so what was read from it is
// gone.
bool can_seek(int fd) { return lseek(fd, 0, SEEK_CUR) != -1; }

// A regular file or a disk hands over what it holds at once; anything else
// (a pipe, a terminal, a socket) may keep a read waiting for its writer.
bool reads_may_wait(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return true;
  return !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode);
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

}  // namespace

descriptor_source::descriptor_source(int fd)
    : fd_(fd), can_give_back_(can_seek(fd)), may_wait_(reads_may_wait(fd)) {}

long descriptor_source::read(char* data, std::size_t size) {
  return retry_interrupted([&] { return ::read(fd_, data, size); });
}

int descriptor_source::wait() { return wait_until_ready(fd_, POLLIN); }

void descriptor_source::give_back(std::size_t count) {
  if (can_give_back_) lseek(fd_, -static_cast<off_t>(count), SEEK_CUR);
}

long descriptor_sink::write(const char* data, std::size_t size) {
  return retry_interrupted([&] { return ::write(fd_, data, size); });
}

int descriptor_sink::wait() { return wait_until_ready(fd_, POLLOUT); }

bool is_unread_input(int in_fd, int out_fd) {
  struct stat in {};
  struct stat out {};
  if (fstat(in_fd, &in) != 0 || fstat(out_fd, &out) != 0) return false;
  if (!S_ISREG(in.st_mode) || in.st_dev != out.st_dev ||
      in.st_ino != out.st_ino)
    return false;
  off_t at = lseek(in_fd, 0, SEEK_CUR);
  return at >= 0 && at < in.st_size;
}

// A terminal shows the bytes as they are, in the encoding it was set to,
// which is the arguments' own.
int write_message(int fd, std::string_view text) {
  descriptor_sink sink(fd);
  return write_all(sink, text);
}

// A terminal puts a character's bytes together again across writes.
std::size_t error_message::part_to_write() const { return size_; }

// A POSIX terminal outlives the programs run in it.
void hold_own_console(int /*in_fd*/, int /*out_fd*/) {}

}  // namespace temperature
