// Standard input and output on Windows, through the C runtime's descriptors.

#include <fcntl.h>
#include <io.h>
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform.h"

namespace temperature {

namespace {

// The C runtime keeps standard input and output in text mode: a line feed is
// written as CR LF, and Ctrl-Z ends the input. A file given as standard input
// is read in binary mode instead, so that the bytes counted are the file's
// own and what is left unused can be given back exactly; the number reader
// takes a CR for a blank anyway, and read ends the input at a Ctrl-Z as
// text mode does.
constexpr char ctrl_z = 26;

// The system's handle behind a C runtime descriptor.
HANDLE os_handle(int fd) {
  return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

bool is_file(int fd) { return GetFileType(os_handle(fd)) == FILE_TYPE_DISK; }

unsigned clamp_count(std::size_t size) {
  return size > INT_MAX ? INT_MAX : static_cast<unsigned>(size);
}

enum class identity { same, different, unknown };

// Tells by a file's volume serial number and index, which set it apart from
// every other file that is open. Wine cannot answer this for the handles it
// makes from the descriptors a Unix shell passes on.
identity by_file_index(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION x{};
  BY_HANDLE_FILE_INFORMATION y{};
  if (GetFileInformationByHandle(a, &x) == 0 ||
      GetFileInformationByHandle(b, &y) == 0)
    return identity::unknown;
  bool same = x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
              x.nFileIndexHigh == y.nFileIndexHigh &&
              x.nFileIndexLow == y.nFileIndexLow;
  return same ? identity::same : identity::different;
}

// The 128-bit file id, which Wine does give for those handles, and Windows
// from Windows 8 and Server 2012 on.
identity by_file_id(HANDLE a, HANDLE b) {
  FILE_ID_INFO x{};
  FILE_ID_INFO y{};
  if (GetFileInformationByHandleEx(a, FileIdInfo, &x, sizeof x) == 0 ||
      GetFileInformationByHandleEx(b, FileIdInfo, &y, sizeof y) == 0)
    return identity::unknown;
  bool same = x.VolumeSerialNumber == y.VolumeSerialNumber &&
              std::memcmp(&x.FileId, &y.FileId, sizeof x.FileId) == 0;
  return same ? identity::same : identity::different;
}

// The path the file system resolves a handle to, links followed; empty if
// it has none to give.
std::wstring final_path(HANDLE file) {
  DWORD size = GetFinalPathNameByHandleW(file, nullptr, 0, 0);
  if (size == 0) return {};
  std::wstring path(size, L'\0');
  DWORD length = GetFinalPathNameByHandleW(file, path.data(), size, 0);
  if (length == 0 || length >= size) return {};
  path.resize(length);
  return path;
}

identity by_final_path(HANDLE a, HANDLE b) {
  std::wstring x = final_path(a);
  std::wstring y = final_path(b);
  if (x.empty() || y.empty()) return identity::unknown;
  return x == y ? identity::same : identity::different;
}

bool is_console(HANDLE handle) {
  DWORD mode = 0;
  return GetConsoleMode(handle, &mode) != 0;
}

// text in UTF-16, each line end CR LF as the C runtime's text mode writes
// it; empty if it cannot be converted. A byte that is not UTF-8 becomes
// U+FFFD.
std::wstring console_text(std::string_view text) {
  if (text.empty() || text.size() > INT_MAX) return {};
  int size = static_cast<int>(text.size());
  int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length) !=
      length)
    return {};
  std::wstring lines;
  for (wchar_t c : wide) {
    if (c == L'\n') lines.push_back(L'\r');
    lines.push_back(c);
  }
  return lines;
}

int write_console(HANDLE console, std::string_view text) {
  std::wstring wide = console_text(text);
  if (wide.empty()) return text.empty() ? 0 : EIO;
  const wchar_t* at = wide.data();
  std::size_t left = wide.size();
  while (left > 0) {
    DWORD n = 0;
    if (WriteConsoleW(console, at, clamp_count(left), &n, nullptr) == 0 ||
        n == 0)
      return EIO;
    at += n;
    left -= n;
  }
  return 0;
}

bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

bool is_lead(char c) { return static_cast<unsigned char>(c) >= 0xC0; }

// The NUL-terminated UTF-16 text in UTF-8, its NUL with it, into utf8 if it
// has room; returns the size needed, or 0 if it cannot be converted.
std::size_t to_utf8(const wchar_t* text, char* utf8, std::size_t room) {
  int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8,
                                 static_cast<int>(clamp_count(room)), nullptr,
                                 nullptr);
  return size > 0 ? static_cast<std::size_t>(size) : 0;
}

}  // namespace

descriptor_source::descriptor_source(int fd)
    : fd_(fd),
      can_give_back_(is_file(fd) && _setmode(fd, _O_BINARY) != -1),
      may_wait_(!is_file(fd)) {}

long descriptor_source::read(char* data, std::size_t size) {
  unsigned count = clamp_count(size);
  long n = retry_interrupted([&] { return _read(fd_, data, count); });
  if (!can_give_back_ || n <= 0) return n;
  const void* end = std::memchr(data, ctrl_z, static_cast<std::size_t>(n));
  if (end == nullptr) return n;
  // The file is left at the Ctrl-Z, which ends the input for the next
  // reader too.
  long kept = static_cast<const char*>(end) - data;
  _lseeki64(fd_, kept - n, SEEK_CUR);
  return kept;
}

// The C runtime's descriptors block, and it offers nothing to wait on, so a
// "try again" is reported as the failure it is there.
int descriptor_source::wait() { return EAGAIN; }

void descriptor_source::give_back(std::size_t count) {
  if (can_give_back_) _lseeki64(fd_, -static_cast<__int64>(count), SEEK_CUR);
}

long descriptor_sink::write(const char* data, std::size_t size) {
  unsigned count = clamp_count(size);
  return retry_interrupted([&] { return _write(fd_, data, count); });
}

int descriptor_sink::wait() { return EAGAIN; }

bool is_unread_input(int in_fd, int out_fd) {
  if (!is_file(in_fd) || !is_file(out_fd)) return false;
  HANDLE in = os_handle(in_fd);
  HANDLE out = os_handle(out_fd);
  identity found = by_file_index(in, out);
  if (found == identity::unknown) found = by_file_id(in, out);
  if (found == identity::unknown) found = by_final_path(in, out);
  // A file system that keeps neither ids nor names is left to run: refusing
  // there would refuse two files of the same size as well.
  if (found != identity::same) return false;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(in, &size) == 0) return false;
  __int64 at = _lseeki64(in_fd, 0, SEEK_CUR);
  return at >= 0 && at < size.QuadPart;
}

int write_message(int fd, std::string_view text) {
  HANDLE handle = os_handle(fd);
  if (is_console(handle)) return write_console(handle, text);
  descriptor_sink sink(fd);
  return write_all(sink, text);
}

// All but the UTF-8 character the text may end in, which could be cut off:
// a console is written characters, and would show each part of it as a
// wrong one. (The text is UTF-8 throughout: an argument is quoted with the
// bytes outside it escaped.)
std::size_t error_message::part_to_write() const {
  std::size_t end = size_;
  while (end > 0 && size_ - end < 3 && is_continuation(text_[end - 1])) --end;
  if (end > 0 && is_lead(text_[end - 1])) return end - 1;
  return size_;
}

void hold_own_console(int in_fd, int out_fd) {
  DWORD process_ids[2];
  if (GetConsoleProcessList(process_ids, 2) != 1) return;
  if (!is_console(os_handle(in_fd)) || !is_console(os_handle(out_fd))) return;
  HANDLE console = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return;
  // Keys typed before the prompt shows must not close the window; if they
  // cannot be dropped, they may.
  FlushConsoleInputBuffer(console);
  descriptor_sink out(out_fd);
  if (write_all(out, "\nPress Enter to close this window.") == 0) {
    char line[64];
    DWORD n = 0;
    while (ReadConsoleA(console, line, sizeof line, &n, nullptr) != 0 &&
           n > 0 && line[n - 1] != '\n') {
    }
  }
  CloseHandle(console);
}

utf8_arguments::utf8_arguments(int argc, const wchar_t* const* argv) {
  std::vector<std::size_t> sizes(static_cast<std::size_t>(argc));
  std::size_t total = 0;
  for (int i = 0; i < argc; ++i) {
    std::size_t size = to_utf8(argv[i], nullptr, 0);
    sizes[i] = size > 0 ? size : 1;
    total += sizes[i];
  }
  // Every pointer into text_ is taken once it has its final size.
  text_.assign(total, '\0');
  values_.reserve(sizes.size() + 1);
  char* at = text_.data();
  for (int i = 0; i < argc; ++i) {
    if (to_utf8(argv[i], at, sizes[i]) != sizes[i]) at[0] = '\0';
    values_.push_back(at);
    at += sizes[i];
  }
  values_.push_back(nullptr);
}

}  // namespace temperature
