/* Runs one program with its standard input and output redirected to files
   and prints what the kernel accounted for it: exit status, user and system
   CPU time in microseconds, wall time in nanoseconds and maximum resident set
   in KiB, on one line.

   The kernel folds the resident set a process had before exec into its
   maximum, so a program started straight from the Python driver would report
   the driver's tens of megabytes. This small process forks the program
   instead, and its own few pages are far below any program's. */

#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static long long now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (long long)t.tv_sec * 1000000000LL + t.tv_nsec;
}

static long long microseconds(struct timeval t) {
  return (long long)t.tv_sec * 1000000LL + t.tv_usec;
}

int main(int argc, char** argv) {
  int in_fd;
  int out_fd;
  long long start;
  long long wall;
  pid_t pid;
  int status;
  struct rusage usage;

  if (argc < 4) {
    fprintf(stderr, "usage: run_measured INPUT OUTPUT PROGRAM [ARG...]\n");
    return 2;
  }
  in_fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in_fd < 0) {
    perror(argv[1]);
    return 2;
  }
  out_fd = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out_fd < 0) {
    perror(argv[2]);
    return 2;
  }

  start = now_ns();
  pid = fork();
  if (pid < 0) {
    perror("fork");
    return 2;
  }
  if (pid == 0) {
    if (dup2(in_fd, STDIN_FILENO) < 0 || dup2(out_fd, STDOUT_FILENO) < 0)
      _exit(126);
    execv(argv[3], argv + 3);
    _exit(127);
  }
  if (wait4(pid, &status, 0, &usage) != pid) {
    perror("wait4");
    return 2;
  }
  wall = now_ns() - start;

  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) {
    fprintf(stderr, "run_measured: cannot run %s\n", argv[3]);
    return 2;
  }
  printf("%d %lld %lld %lld %ld\n",
         WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
         microseconds(usage.ru_utime), microseconds(usage.ru_stime), wall,
         usage.ru_maxrss);
  return 0;
}
