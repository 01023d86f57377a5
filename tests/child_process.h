// The built program as a child process, talked to over pipes.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace temperature {

inline constexpr auto deadline = std::chrono::seconds(20);

enum class output_to { pipe, dev_full, closed };

// A running program, with the parent's ends of its standard streams.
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

inline child spawn(output_to where) {
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 ||
      pipe2(err, O_CLOEXEC) != 0)
    return {};
  pid_t pid = fork();
  if (pid == 0) {
    // The test ignores SIGPIPE for itself; the program gets the default.
    signal(SIGPIPE, SIG_DFL);
    dup2(in[0], 0);
    if (where == output_to::pipe) dup2(out[1], 1);
    if (where == output_to::dev_full) dup2(open("/dev/full", O_WRONLY), 1);
    if (where == output_to::closed) close(1);
    dup2(err[1], 2);
    execl(PROGRAM_PATH, PROGRAM_PATH, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(in[0]);
  close(out[1]);
  close(err[1]);
  fcntl(in[1], F_SETFL, O_NONBLOCK);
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
    if (fds[0].revents & (POLLOUT | POLLERR)) {
      ssize_t n = write(c.in, pending.data(), pending.size());
      if (n > 0) pending.remove_prefix(static_cast<std::size_t>(n));
      if (n < 0 && errno == EPIPE) {
        close_fd(c.in);
        feeding = false;
        pending = {};
      }
    }
    if (fds[1].revents) drain(c.out, result.out);
    if (fds[2].revents) drain(c.err, result.err);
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

}  // namespace temperature
