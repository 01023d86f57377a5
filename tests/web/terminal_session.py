#!/usr/bin/env python3
"""What a terminal shows of a session with the native program.

    terminal_session.py PROGRAM < keys > screen

Runs PROGRAM on a pseudo-terminal in its usual line mode and types the keys
read from standard input one at a time: a carriage return is Enter, and
Ctrl-D (0x04) ends the input as it does at a terminal. After each key that
hands a line over, it waits until the program has read it and is waiting
again, as a person would wait for the next prompt. It writes the screen's
text to standard output: the program's output with the echo of the keys,
lines ending in a line feed. It sets itself no time limit: on a loaded
machine the program answers late, and whoever runs it caps the run.
"""

import os
import select
import subprocess
import sys
import termios

ENDS_A_LINE = (b"\r", b"\x04")


def proc_field(pid, name, key):
    with open(f"/proc/{pid}/{name}") as f:
        for line in f:
            if line.startswith(key):
                return line.split()
    return []


def reads_done(pid):
    return int(proc_field(pid, "io", "syscr:")[1])


def asleep(pid):
    return proc_field(pid, "status", "State:")[1] == "S"


def main():
    program = sys.argv[1]
    keys = sys.stdin.buffer.read()
    leader, follower = os.openpty()
    # The screen keeps the program's own line feeds: no CR LF from the
    # terminal's output processing.
    attributes = termios.tcgetattr(follower)
    attributes[1] &= ~termios.OPOST
    termios.tcsetattr(follower, termios.TCSANOW, attributes)
    child = subprocess.Popen([program], stdin=follower, stdout=follower,
                             stderr=follower, start_new_session=True)
    os.close(follower)
    screen = bytearray()

    def take_output(timeout):
        ready, _, _ = select.select([leader], [], [], timeout)
        if not ready:
            return True
        try:
            chunk = os.read(leader, 65536)
        except OSError:  # EIO: the program has closed the terminal.
            return False
        screen.extend(chunk)
        return bool(chunk)

    def wait_for_program(reads_before):
        # Each line handed over ends one read; once the program is asleep
        # after it, it is in its next read, its output all written.
        while child.poll() is None:
            take_output(0.002)
            try:
                if reads_done(child.pid) > reads_before and asleep(child.pid):
                    return
            except (OSError, IndexError):
                pass  # It has just ended.

    wait_for_program(-1)
    for key in keys:
        key = bytes([key])
        reads_before = reads_done(child.pid) if child.poll() is None else 0
        os.write(leader, key)
        if key in ENDS_A_LINE:
            wait_for_program(reads_before)
    # The output is read to its end, which comes once the program has closed
    # the terminal, so that it never waits on a full terminal to end.
    while take_output(0.2):
        pass
    child.wait()
    os.close(leader)
    sys.stdout.buffer.write(bytes(screen))


if __name__ == "__main__":
    main()
