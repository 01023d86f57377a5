#!/usr/bin/env bash
# The Windows program at a console, under Wine in a tmux pane whose screen is
# read back: alone at a console of its own, as a double click in Explorer
# starts it, it shows each question before it waits for the answer, and
# waits for Enter after the dialogue; sharing one with cmd, as from a
# Command Prompt, or with its input or output in a file, it ends at once.
# A message shows the argument it names as typed.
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

# A tmux server of the test's own, its socket in a folder of its own that
# goes with it (not in $work, whose path may be too long for a socket); each
# pane stays when its program ends, so that its last screen can be read.
# The screen shows UTF-8, as the terminal and Wine are told.
printf 'set -g remain-on-exit on\nset -g remain-on-exit-format ""\n' >"$work/tmux.conf"
unset TMUX
export LC_ALL=C.UTF-8
socket_dir=$(mktemp -d "${TMPDIR:-/tmp}/temperature-calculator-tmux.XXXXXX")
tmux_() { tmux -u -S "$socket_dir/socket" -f "$work/tmux.conf" "$@"; }
trap 'tmux_ kill-server 2>/dev/null || true; rm -rf "$socket_dir"' EXIT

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

# Starts a pane running the command, and types the text given, if any,
# ahead, with an Enter after it. Wine now and then fails to start a program
# at all: started by wine, it ends with exit status 1 and nothing on the
# screen; started by cmd, cmd says it could not start it. Such a row is
# started again, up to twice. The program itself never ends so: it tells
# why it fails, and never in cmd's words.
start() {
  local tries
  for ((tries = 1; tries <= 3; tries++)); do
    launch "$@"
    wait_until shows_or_has_ended "$1" || return 0
    never_started "$1" || return 0
    echo "$1: start $tries of Wine never reached the program: again" >&2
    tmux_ kill-session -t "$1"
    rm -f "$work/$1.status"
  done
}

# The pane is wide enough for the longest line written here: Wine's console
# breaks a longer one itself, into lines the screen keeps apart. Until Wine
# takes the terminal over, the terminal itself holds what is typed: it must
# keep the Enter a CR, which is what Wine's console takes for one, and leave
# the echo to Wine, so the typing waits for stty. The command's exit status
# is written to a file, as tmux does not always tell it.
launch() {
  local ready=$work/$1.ready ended=$work/$1.status
  rm -f "$ready"
  tmux_ new-session -d -s "$1" -x 2500 -y 50 -c "$program_dir" \
    "stty -icrnl -echo && : >'$ready' && $2; echo \$? >'$ended.part' && mv '$ended.part' '$ended'"
  wait_until test -e "$ready" || fail "$1" "stty did not run"
  if [ $# -gt 2 ]; then type_line "$1" "$3"; fi
}

shows_or_has_ended() { has_ended "$1" || [ -n "$(screen_end "$1" 1)" ]; }

never_started() {
  if tmux_ capture-pane -p -t "$1" | grep -q -F "$cmd_could_not_start"; then
    wait_until has_ended "$1"
    return 0
  fi
  has_ended "$1" && [ "$(cat "$work/$1.status")" = 1 ] &&
    [ -z "$(screen_end "$1" 1)" ]
}

# What Wine's cmd says when it cannot start a program.
cmd_could_not_start="Application could not be started"

# Types the text and an Enter (a CR, as the Enter key sends) at once, in
# one write to the terminal.
type_line() {
  tmux_ send-keys -t "$1" -l "$2"$'\r'
}

has_ended() { [ -e "$work/$1.status" ]; }

# Waits up to a minute for the pane's program to end, and checks that it
# ended with the status given, or 0; false if it did not end.
check_end() {
  if ! wait_until has_ended "$1"; then
    fail "$1" "$2"
    return 1
  fi
  local exit_status
  exit_status=$(cat "$work/$1.status")
  [ "$exit_status" = "${3:-0}" ] || fail "$1" "ended with exit status $exit_status"
  return 0
}

# The last lines of the screen, blank lines below them left out.
screen_end() {
  tmux_ capture-pane -p -t "$1" | sed -e :a -e '/^\n*$/{$d;N;ba' -e '}' | tail -n "$2"
}

shows_hold_prompt() { [ "$(screen_end "$1" 1)" = "$hold_prompt" ]; }

# Alone: the prompt follows the farewell, and the program waits for Enter.
start alone "wine $program" "$readings"
wait_until shows_hold_prompt alone || true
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
start shared "wine cmd /c $program" "$readings"
if check_end shared "still running a minute after the dialogue" &&
    [ "$(screen_end shared 1)" != "Goodbye!" ]; then
  fail shared "did not end at the farewell"
fi

# Output in a file: the session's output, byte for byte, and an end at once.
start redirected "wine $program > '$work/redirected.out'" "$readings"
if check_end redirected "still running a minute after the dialogue" &&
    ! sed 's/$/\r/' "$tests_dir/example_session.out" | cmp - "$work/redirected.out"; then
  fail redirected "wrote other than the example session into the file"
fi

# Alone again, as a person meets it: nothing typed until the banner and the
# first question show; then the answers, and one Enter too many, which must
# not close the window before the person has read the last answer.
start at_prompts "wine $program"
first_question=$(sed -n 1,2p "$tests_dir/example_session.out" | sed 's/ *$//')
shows_first_question() { [ "$(screen_end at_prompts 2)" = "$first_question" ]; }
if ! wait_until shows_first_question; then
  fail at_prompts "no banner and first question before anything is typed"
else
  type_line at_prompts "$readings"$'\r'
  wait_until shows_hold_prompt at_prompts || true
  sleep 1
  if has_ended at_prompts; then
    fail at_prompts "an Enter typed before '$hold_prompt' closed the window"
  elif [ "$(screen_end at_prompts 1)" != "$hold_prompt" ]; then
    fail at_prompts "no '$hold_prompt' after the answers"
  else
    tmux_ send-keys -t at_prompts Enter
    check_end at_prompts "still running after Enter"
  fi
fi

# Input from a file, at a console of its own: no one could press the Enter
# that a hold would wait for, so the farewell is the last line, at once.
cp "$tests_dir/example_session.in" "$work/readings.txt"
start file_input "wine $program < '$work/readings.txt'"
if check_end file_input "still running a minute after the dialogue" &&
    [ "$(screen_end file_input 1)" != "Goodbye!" ]; then
  fail file_input "did not end at the farewell"
fi

# An argument refused is named as typed, whatever the console's code page;
# the long one's message fills more than one write, and a character cut
# between two would show as two wrong ones.
long=$(printf 'é%.0s' {1..2100})
refused=(
  "-- café|extra operand 'café'"
  "日本|extra operand '日本'"
  "$long|extra operand '$long'"
)
for ((row = 0; row < ${#refused[@]}; row++)); do
  arguments=${refused[row]%%|*}
  expected=$(printf 'temperature-calculator: %s\nTry %s for more information.' \
    "${refused[row]#*|}" "'temperature-calculator /?'")
  start "refused_$row" "wine $program $arguments"
  if check_end "refused_$row" "still running a minute after the message" 2 &&
      [ "$(screen_end "refused_$row" 2)" != "$expected" ]; then
    fail "refused_$row" "did not name '${arguments:0:20}' as typed"
  fi
done

[ "$status" -ne 0 ] || echo "windows console: as expected"
exit "$status"
