// The built program as a child process, talked to over pipes.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/personality.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace temperature {

inline constexpr auto deadline = std::chrono::seconds(20);

enum class input_from { pipe, dev_zero, directory, closed, given_fd };
enum class output_to { pipe, dev_full, closed, given_fd };

// The program's standard input and output, and which of its pipe ends are
// left non-blocking, as a careless parent might leave them.
struct streams {
  input_from in = input_from::pipe;
  output_to out = output_to::pipe;
  int in_fd = -1;   // for input_from::given_fd
  int out_fd = -1;  // for output_to::given_fd
  bool nonblocking_in = false;
  bool nonblocking_out = false;
  // The largest file the program may write, in bytes, if not 0.
  rlim_t file_size_limit = 0;
  // Whether a sanitizer build looks for leaks at exit, which opens files: a
  // program allowed no descriptors could not.
  bool leak_check = true;
  // Whether the program's memory is laid out at the same addresses every
  // run, so that its peak resident set does not vary with where they fall.
  bool fixed_layout = false;
  // The program's arguments, after its name.
  std::vector<std::string> arguments = {};
};

// A running program, with the parent's ends of its standard streams; in is
// -1 unless its input is a pipe.
struct child {
  pid_t pid = -1;
  int in = -1;
  int out = -1;
  int err = -1;
};

inline void close_fd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

inline void set_nonblocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Puts what the program should get as its standard input on fd 0.
inline void redirect_input(const streams& s, int pipe_end) {
  if (s.in == input_from::pipe) dup2(pipe_end, 0);
  if (s.in == input_from::dev_zero) dup2(open("/dev/zero", O_RDONLY), 0);
  if (s.in == input_from::directory) dup2(open("/", O_RDONLY), 0);
  if (s.in == input_from::closed) close(0);
  if (s.in == input_from::given_fd) dup2(s.in_fd, 0);
}

// Runs the program in the child that fork made, on the streams s asks for.
[[noreturn]] inline void exec_program(const streams& s, int in_end, int out_end,
                                      int err_end) {
  // The test ignores SIGPIPE for itself; the program gets the default. In
  // a session of its own it has no controlling terminal, so a terminal
  // that hangs up is only an input that fails, not a SIGHUP.
  signal(SIGPIPE, SIG_DFL);  // NOLINT(cert-err33-c): cannot fail here
  setsid();
  redirect_input(s, in_end);
  if (s.out == output_to::pipe) dup2(out_end, 1);
  if (s.out == output_to::dev_full) dup2(open("/dev/full", O_WRONLY), 1);
  if (s.out == output_to::closed) close(1);
  if (s.out == output_to::given_fd) dup2(s.out_fd, 1);
  if (s.file_size_limit != 0) {
    // SIGXFSZ would kill the program at the limit; ignored, it leaves the
    // write failing there, as on a full disk.
    signal(SIGXFSZ, SIG_IGN);  // NOLINT(cert-err33-c): cannot fail here
    rlimit limit = {s.file_size_limit, s.file_size_limit};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (s.fixed_layout) personality(ADDR_NO_RANDOMIZE);
  if (!s.leak_check) {
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string without = options != nullptr ? options : "";
    setenv("ASAN_OPTIONS", (without + ":detect_leaks=0").c_str(), 1);
  }
  dup2(err_end, 2);
  std::vector<char*> argv = {const_cast<char*>(PROGRAM_PATH)};
  for (const std::string& argument : s.arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(PROGRAM_PATH, argv.data());
  _exit(127);
}

inline child spawn(const streams& s = {}) {
  int in[2];
  int out[2];
  int err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 ||
      pipe2(err, O_CLOEXEC) != 0)
    return {};
  if (s.nonblocking_in) set_nonblocking(in[0]);
  if (s.nonblocking_out) set_nonblocking(out[1]);
  pid_t pid = fork();
  if (pid == 0) exec_program(s, in[0], out[1], err[1]);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  if (s.in != input_from::pipe) close_fd(in[1]);
  if (in[1] >= 0) fcntl(in[1], F_SETFL, O_NONBLOCK);
  return {pid, in[1], out[0], err[0]};
}

// Reads what is there from fd into text; closes fd at its end.
inline void drain(int& fd, std::string& text) {
  char buf[4096];
  ssize_t n = read(fd, buf, sizeof buf);
  if (n > 0)
    text.append(buf, static_cast<std::size_t>(n));
  else if (n == 0 || errno != EINTR)
    close_fd(fd);
}

struct finished {
  std::string out;
  std::string err;
  int status = -1;
  rusage usage = {};
};

// Gives the program its standard input piece by piece: each call returns the
// next bytes to write, and an empty piece ends the input.
using input_feed = std::function<std::string_view()>;

// Feeds the program its input, collects both outputs until the program closes
// them, and reaps it. Fails the test at the deadline.
inline finished run(child c, const input_feed& feed) {
  finished result;
  std::string_view pending;
  bool feeding = true;
  auto stop = std::chrono::steady_clock::now() + deadline;
  while (c.out >= 0 || c.err >= 0) {
    if (pending.empty() && feeding) {
      pending = feed();
      feeding = !pending.empty();
    }
    if (pending.empty()) close_fd(c.in);
    pollfd fds[3] = {
        {c.in, POLLOUT, 0}, {c.out, POLLIN, 0}, {c.err, POLLIN, 0}};
    if (std::chrono::steady_clock::now() > stop) {
      kill(c.pid, SIGKILL);
      ADD_FAILURE() << "the program did not finish in time";
      break;
    }
    if (poll(fds, 3, 100) < 0) continue;
    if ((fds[0].revents & (POLLOUT | POLLERR)) != 0) {
      ssize_t n = write(c.in, pending.data(), pending.size());
      if (n > 0) pending.remove_prefix(static_cast<std::size_t>(n));
      if (n < 0 && errno == EPIPE) {
        close_fd(c.in);
        feeding = false;
        pending = {};
      }
    }
    if (fds[1].revents != 0) drain(c.out, result.out);
    if (fds[2].revents != 0) drain(c.err, result.err);
  }
  close_fd(c.in);
  close_fd(c.out);
  close_fd(c.err);
  wait4(c.pid, &result.status, 0, &result.usage);
  return result;
}

// Feeds input once, or endlessly, repeating it, if endless.
inline finished run(child c, std::string_view input, bool endless = false) {
  bool fed = false;
  return run(c, [&]() -> std::string_view {
    if (fed && !endless) return {};
    fed = true;
    return input;
  });
}

// Reads from fd until text ends with suffix. Returns false at the deadline
// or the end of output.
inline bool read_until(int fd, std::string& text, std::string_view suffix) {
  auto stop = std::chrono::steady_clock::now() + deadline;
  while (!text.ends_with(suffix)) {
    if (std::chrono::steady_clock::now() > stop) return false;
    pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n == 0 || (n < 0 && errno != EINTR)) return false;
    if (n > 0) text.append(buf, static_cast<std::size_t>(n));
  }
  return true;
}

inline bool write_all(int fd, std::string_view text) {
  while (!text.empty()) {
    pollfd p = {fd, POLLOUT, 0};
    poll(&p, 1, 1000);
    ssize_t n = write(fd, text.data(), text.size());
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (n > 0) text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// What is left to read from fd.
inline std::string read_to_end(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0)
    text.append(buf, static_cast<std::size_t>(n));
  return text;
}

// A file on disk holding text from offset at, before it nothing but a hole,
// open for reading at the text.
class input_file {
 public:
  explicit input_file(std::string_view text, off_t at = 0) {
    char path[] = "/tmp/temperature-input-XXXXXX";
    fd_ = mkstemp(path);
    if (fd_ < 0) return;
    unlink(path);
    if (lseek(fd_, at, SEEK_SET) == at && write_all(fd_, text))
      lseek(fd_, at, SEEK_SET);
  }
  input_file(const input_file&) = delete;
  input_file& operator=(const input_file&) = delete;
  ~input_file() { close_fd(fd_); }

  int fd() const { return fd_; }

  // What the next reader of the file gets.
  std::string rest() const { return read_to_end(fd_); }

 private:
  int fd_ = -1;
};

// The state of a process as /proc shows it: 'S' while it sleeps in a wait,
// 'R' while it runs or is ready to run, 0 once it is gone.
inline char process_state(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The state follows the command name, which is in parentheses.
  std::size_t end = line.rfind(')');
  if (end == std::string::npos || end + 2 >= line.size()) return 0;
  return line[end + 2];
}

// A number that /proc/PID/status shows for the process after name and a
// colon, such as its peak resident set ("VmHWM", in KiB) or how often it
// went to sleep ("voluntary_ctxt_switches"); -1 if there is none.
inline long process_status_number(pid_t pid, std::string_view name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with(name) && line.size() > name.size() &&
        line[name.size()] == ':')
      return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
  }
  return -1;
}

// Waits until the process sleeps, as it does in a read that waits for
// input. Returns false at the deadline.
inline bool wait_until_asleep(pid_t pid) {
  auto stop = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < stop) {
    if (process_state(pid) == 'S') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// What /proc showed of a program while it was held waiting: how often it
// was running, and how often it went to sleep, only while held, so that a
// page fault elsewhere in its life does not count.
struct sleep_record {
  int samples = 0;
  int awake = 0;
  long sleeps = 0;
};

// Holds a program that has nothing to do but wait for the given time, and
// samples its state all along. A program that retried at once instead of
// waiting would never be seen asleep: however little processor time a loaded
// machine gives it, a loop is always running or ready to run. A program seen
// stopped is not running either. Fails only if the program never sleeps.
inline testing::AssertionResult hold_waiting(pid_t pid,
                                             std::chrono::milliseconds hold,
                                             sleep_record& record) {
  if (!wait_until_asleep(pid))
    return testing::AssertionFailure()
           << "the program never slept while it waited (state "
           << process_state(pid) << ")";
  long sleeps_before = process_status_number(pid, "voluntary_ctxt_switches");
  auto stop = std::chrono::steady_clock::now() + hold;
  do {
    ++record.samples;
    if (process_state(pid) == 'R') ++record.awake;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  } while (std::chrono::steady_clock::now() < stop);
  long sleeps_after = process_status_number(pid, "voluntary_ctxt_switches");
  if (sleeps_before < 0 || sleeps_after < 0)
    return testing::AssertionFailure() << "no voluntary_ctxt_switches in /proc";
  record.sleeps += sleeps_after - sleeps_before;
  return testing::AssertionSuccess();
}

// One turn of a conversation: the text that ends a prompt, and the answer
// typed to it.
struct step {
  std::string_view prompt;
  std::string_view answer;
};

// Waits for each prompt on from before it writes the answer to to, and
// collects everything read into seen. Each prompt must come after the last
// answer, even where it is the same as the one before. When given,
// before_answer runs after each prompt has come, and its failure ends the
// conversation.
inline testing::AssertionResult converse(
    int to, int from, std::span<const step> steps, std::string& seen,
    const std::function<testing::AssertionResult()>& before_answer = {}) {
  for (const step& s : steps) {
    std::string prompted;
    bool came = read_until(from, prompted, s.prompt);
    seen += prompted;
    if (!came)
      return testing::AssertionFailure()
             << "no prompt \"" << s.prompt << "\" after \"" << seen << "\"";
    if (before_answer) {
      testing::AssertionResult held = before_answer();
      if (!held) return held << " at \"" << s.prompt << "\"";
    }
    if (!write_all(to, s.answer))
      return testing::AssertionFailure() << "could not answer " << s.answer;
  }
  return testing::AssertionSuccess();
}

}  // namespace temperature
