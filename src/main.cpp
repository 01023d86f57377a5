// temperature-calculator: averages daily temperatures entered at a console.

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "command_line.h"
#include "console.h"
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
// written as CR LF, and Ctrl-Z ends the input. A file given as standard input
// is read in binary mode instead, so that the bytes counted are the file's
// own and what is left unused can be given back exactly; the number reader
// takes a CR for a blank anyway, and read_fd ends the input at a Ctrl-Z as
// text mode does.
constexpr char ctrl_z = 26;

// The system's handle behind a C runtime descriptor.
HANDLE os_handle(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool is_file(int fd) { return GetFileType(os_handle(fd)) == FILE_TYPE_DISK; }

// Returns whether unused input can be given back to fd, which is then read
// in binary mode.
bool prepare_input(int fd) {
  return is_file(fd) && _setmode(fd, _O_BINARY) != -1;
}

bool reads_may_wait(int fd) { return !is_file(fd); }

long read_fd(int fd, bool seekable, char* data, std::size_t size) {
  unsigned count = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
  long n = retry_interrupted([&] { return _read(fd, data, count); });
  if (!seekable || n <= 0) return n;
  const void* end = std::memchr(data, ctrl_z, static_cast<std::size_t>(n));
  if (end == nullptr) return n;
  // The file is left at the Ctrl-Z, which ends the input for the next
  // reader too.
  long kept = static_cast<const char*>(end) - data;
  _lseeki64(fd, kept - n, SEEK_CUR);
  return kept;
}

long write_fd(int fd, const char* data, std::size_t size) {
  unsigned count = size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
  return retry_interrupted([&] { return _write(fd, data, count); });
}

void seek_back(int fd, std::size_t count) {
  _lseeki64(fd, -static_cast<__int64>(count), SEEK_CUR);
}

// Returns whether out_fd is the file in_fd reads, with some of it still to
// read. A file's volume serial number and index tell it apart from every
// other file that is open.
bool is_unread_input(int in_fd, int out_fd) {
  if (!is_file(in_fd)) return false;
  BY_HANDLE_FILE_INFORMATION in{};
  BY_HANDLE_FILE_INFORMATION out{};
  if (!GetFileInformationByHandle(os_handle(in_fd), &in) ||
      !GetFileInformationByHandle(os_handle(out_fd), &out))
    return false;
  if (in.dwVolumeSerialNumber != out.dwVolumeSerialNumber ||
      in.nFileIndexHigh != out.nFileIndexHigh ||
      in.nFileIndexLow != out.nFileIndexLow)
    return false;
  __int64 at = _lseeki64(in_fd, 0, SEEK_CUR);
  __int64 size = (static_cast<__int64>(in.nFileSizeHigh) << 32) |
                 static_cast<__int64>(in.nFileSizeLow);
  return at >= 0 && at < size;
}

// The C runtime's descriptors block, and it offers nothing to wait on, so a
// "try again" is reported as the failure it is there.
int wait_for_input(int /*fd*/) { return EAGAIN; }
int wait_for_output(int /*fd*/) { return EAGAIN; }

// Waits for Enter, read from the console itself, when the program is alone
// at a console that shows its output: one opened for it, as a double click in
// Explorer opens one, whose window would close with the program and take the
// table and the last answer with it. With standard output not a console, or
// a console shared with the Command Prompt that started it, or a console that
// fails to be read or written, it returns at once.
void hold_own_console() {
  DWORD process_ids[2];
  if (GetConsoleProcessList(process_ids, 2) != 1) return;
  HANDLE output = os_handle(stdout_fd);
  DWORD mode = 0;
  if (GetConsoleMode(output, &mode) == 0) return;
  HANDLE console = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  // Keys typed before the prompt shows must not close the window; if they
  // cannot be dropped, they may.
  FlushConsoleInputBuffer(console);
  static constexpr char prompt[] = "\nPress Enter to close this window.";
  constexpr long prompt_size = sizeof prompt - 1;
  if (write_fd(stdout_fd, prompt, prompt_size) == prompt_size) {
    char line[64];
    DWORD n = 0;
    while (ReadConsoleA(console, line, sizeof line, &n, nullptr) != 0 &&
           n > 0 && line[n - 1] != '\n') {
    }
  }
  CloseHandle(console);
}

#else

// Returns whether unused input can be given back to fd. A pipe, a terminal
// or a socket cannot seek, so what was read from it is gone.
bool prepare_input(int fd) { return lseek(fd, 0, SEEK_CUR) != -1; }

// A regular file or a disk hands over what it holds at once; anything else
// (a pipe, a terminal, a socket) may keep a read waiting for its writer.
bool reads_may_wait(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return true;
  return !S_ISREG(st.st_mode) && !S_ISBLK(st.st_mode);
}

long read_fd(int fd, bool /*seekable*/, char* data, std::size_t size) {
  return retry_interrupted([&] { return ::read(fd, data, size); });
}

long write_fd(int fd, const char* data, std::size_t size) {
  return retry_interrupted([&] { return ::write(fd, data, size); });
}

void seek_back(int fd, std::size_t count) {
  lseek(fd, -static_cast<off_t>(count), SEEK_CUR);
}

// Returns whether out_fd is the regular file in_fd reads, with some of it
// still to read.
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
  explicit fd_source(int fd)
      : fd_(fd), seekable_(prepare_input(fd)), may_wait_(reads_may_wait(fd)) {}

  long read(char* data, std::size_t size) override {
    return read_fd(fd_, seekable_, data, size);
  }
  int wait() override { return wait_for_input(fd_); }
  bool may_wait() const override { return may_wait_; }
  void give_back(std::size_t count) override {
    if (seekable_) seek_back(fd_, count);
  }

 private:
  int fd_;
  bool seekable_;
  bool may_wait_;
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

// Says on standard error what went wrong; if that fails too, the exit
// status still tells.
void complain(const char* what, const char* why) {
  // NOLINTNEXTLINE(cert-err33-c): nothing is left to report it to.
  std::fprintf(stderr, "temperature-calculator: %s%s%s\n", what,
               why[0] != '\0' ? ": " : "", why);
}

// Returns the exit status for how the streams fared, reporting a failure.
int report(temperature::io_status status) {
  if (status.failed == temperature::io_stream::none) return 0;
  complain(status.failed == temperature::io_stream::input ? "read error"
                                                          : "write error",
           std::strerror(status.error));
  return 1;
}

int report_misuse(const temperature::command& command) {
  // NOLINTNEXTLINE(cert-err33-c): the exit status tells even if this fails.
  std::fprintf(
      stderr,
      "temperature-calculator: %.*s '%.*s'\n"
      "Try 'temperature-calculator --help' for more information.\n",
      static_cast<int>(command.complaint.size()), command.complaint.data(),
      static_cast<int>(command.argument.size()), command.argument.data());
  return 2;
}

// Writes text whole to out, as the dialogue's output is written.
temperature::io_status write_text(temperature::byte_source& in,
                                  temperature::byte_sink& out,
                                  std::string_view text) {
  temperature::console con(in, out);
  con.write(text);
  return con.finish();
}

}  // namespace

int main(int argc, char* argv[]) {
  temperature::command command = temperature::parse_command_line(argc, argv);
  if (command.action == temperature::command_action::misuse)
    return report_misuse(command);
  fd_source in(stdin_fd);
  fd_sink out(stdout_fd);
  if (command.action == temperature::command_action::show_help)
    return report(write_text(in, out, temperature::help_text()));
  if (command.action == temperature::command_action::show_version)
    return report(write_text(in, out, temperature::version_text()));
  // The prompts written into the file would be read back as answers, and
  // the file would grow for as long as the disk allows.
  if (is_unread_input(stdin_fd, stdout_fd)) {
    complain("input file is output file", "");
    return 1;
  }
  int status = report(temperature::run_dialogue(in, out));
#ifdef _WIN32
  hold_own_console();
#endif
  return status;
}
