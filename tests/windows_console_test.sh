#!/usr/bin/env bash
# The Windows program at a console, under Wine in a tmux pane whose screen is
# read back: alone at a console of its own, as a double click in Explorer
# starts it, it waits for Enter after the dialogue; sharing one with cmd, as
# from a Command Prompt, or with its output in a file, it ends at once.
#
#   windows_console_test.sh <temperature-calculator.exe> <folder for its files>
#
# Wine must be set up as for the other tests (WINEPREFIX and the rest).
set -euo pipefail
tests_dir=$(cd "$(dirname "$0")" && pwd)
program_dir=$(cd "$(dirname "$1")" && pwd)
program=$(basename "$1")
rm -rf "$2"
mkdir -p "$2"
work=$(cd "$2" && pwd)

readings=$(tr '\n' ' ' <"$tests_dir/example_session.in")
hold_prompt="Press Enter to close this window."

# A tmux server of the test's own (its socket named, not put in $work, whose
# path may be too long for one); each pane stays when its program ends, so
# that its last screen can be read.
printf 'set -g remain-on-exit on\nset -g remain-on-exit-format ""\n' >"$work/tmux.conf"
unset TMUX
tmux_() { tmux -L "temperature-calculator-test-$$" -f "$work/tmux.conf" "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true' EXIT

status=0
fail() {
  echo "$1: $2; the screen:" >&2
  tmux_ capture-pane -p -t "$1" >&2
  status=1
}

# Waits up to a minute for the command; false if it never succeeds.
wait_until() {
  local tries
  for ((tries = 0; tries < 600; tries++)); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# Starts a pane running the command, and types the readings ahead. Until
# Wine takes the terminal over, the terminal itself holds what is typed: it
# must keep the Enter a CR, which is what Wine's console takes for one, and
# leave the echo to Wine, so the typing waits for stty. The command's exit
# status is written to a file, as tmux does not always tell it.
start() {
  local ready=$work/$1.ready ended=$work/$1.status
  tmux_ new-session -d -s "$1" -x 200 -y 50 -c "$program_dir" \
    "stty -icrnl -echo && : >'$ready' && $2; echo \$? >'$ended.part' && mv '$ended.part' '$ended'"
  wait_until test -e "$ready" || fail "$1" "stty did not run"
  tmux_ send-keys -t "$1" -l "$readings"
  tmux_ send-keys -t "$1" Enter
}

has_ended() { [ -e "$work/$1.status" ]; }

# Waits up to a minute for the pane's program to end, and checks that it
# ended with status 0; false if it did not end.
check_end() {
  if ! wait_until has_ended "$1"; then
    fail "$1" "$2"
    return 1
  fi
  local exit_status
  exit_status=$(cat "$work/$1.status")
  [ "$exit_status" = 0 ] || fail "$1" "ended with exit status $exit_status"
  return 0
}

# The last lines of the screen, blank lines below them left out.
screen_end() {
  tmux_ capture-pane -p -t "$1" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' | tail -n "$2"
}

# Alone: the prompt follows the farewell, and the program waits for Enter.
start alone "wine $program"
shows_hold_prompt() { [ "$(screen_end alone 1)" = "$hold_prompt" ]; }
wait_until shows_hold_prompt || true
if [ "$(screen_end alone 3)" != "$(printf 'Goodbye!\n\n%s' "$hold_prompt")" ]; then
  fail alone "no '$hold_prompt' after the farewell"
else
  sleep 1
  if has_ended alone; then
    fail alone "ended without waiting for Enter"
  else
    tmux_ send-keys -t alone Enter
    check_end alone "still running after Enter"
  fi
fi

# Sharing the console with cmd: the farewell is the last line, at once.
start shared "wine cmd /c $program"
if check_end shared "still running a minute after the dialogue" &&
    [ "$(screen_end shared 1)" != "Goodbye!" ]; then
  fail shared "did not end at the farewell"
fi

# Output in a file: the session's output, byte for byte, and an end at once.
start redirected "wine $program > '$work/redirected.out'"
if check_end redirected "still running a minute after the dialogue" &&
    ! sed 's/$/\r/' "$tests_dir/example_session.out" | cmp - "$work/redirected.out"; then
  fail redirected "wrote other than the example session into the file"
fi

[ "$status" -ne 0 ] || echo "windows console: as expected"
exit "$status"
