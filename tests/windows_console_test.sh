#!/usr/bin/env bash
# The Windows program at a console, under Wine in a tmux pane whose screen is
# read back: alone at a console of its own, as a double click in Explorer
# starts it, it shows each question before it waits for the answer, and
# waits for Enter after the dialogue, and after a refusal, as of a file
# dropped on it; sharing one with cmd, as from a Command Prompt, or with its
# input or output in a file, it ends at once. A message shows the argument
# it names as typed.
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
# ahead, with an Enter after it; a start of Wine that never reached the
# program, with nothing or cmd's words on the screen, is made again.
start() {
  start_until_reached "$1" start_pane "$@"
}

# shellcheck source-path=SCRIPTDIR source=windows_start.sh
. "$tests_dir/windows_start.sh"

# One start for start_until_reached: what it wrote is the screen, once it
# shows something or the program has ended.
start_pane() {
  tmux_ kill-session -t "$1" 2>/dev/null || true
  rm -f "$work/$1.status"
  launch "$@"
  wait_until shows_or_has_ended "$1" || true
  tmux_ capture-pane -p -t "$1" >"$work/$1.screen"
  started_files=("$work/$1.screen")
  started_status=
  if has_ended "$1"; then started_status=$(cat "$work/$1.status"); fi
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
echoes_after_hold_prompt() { [ "$(screen_end "$1" 1)" = "${hold_prompt}x" ]; }
ended_or() { has_ended "$2" || "$1" "$2"; }

# Alone at its console: the lines given are the last the program said,
# then a blank line and the hold prompt, and it waits for Enter, then ends
# with the status given, or 0. The console echoes a key typed only while a
# read waits for it: an x shown after the prompt is the wait seen.
check_held() {
  local expected lines
  expected=$(printf '%s\n\n%s' "$2" "$hold_prompt")
  lines=$(wc -l <<<"$expected")
  wait_until ended_or shows_hold_prompt "$1" || true
  if [ "$(screen_end "$1" "$lines")" != "$expected" ]; then
    fail "$1" "no '$hold_prompt' below what it said last"
    return 0
  fi
  tmux_ send-keys -t "$1" -l x
  wait_until ended_or echoes_after_hold_prompt "$1" || true
  if ! echoes_after_hold_prompt "$1"; then
    fail "$1" "did not wait for Enter after '$hold_prompt'"
    return 0
  fi
  type_line "$1" ""
  check_end "$1" "still running after Enter" "${3:-0}" || true
}

# Alone: the prompt follows the farewell, and the program waits for Enter.
start alone "wine $program" "$readings"
check_held alone "Goodbye!"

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
  check_held at_prompts "Goodbye!"
fi

# Input from a file, at a console of its own: no one could press the Enter
# that a hold would wait for, so the farewell is the last line, at once.
cp "$tests_dir/example_session.in" "$work/readings.txt"
start file_input "wine $program < '$work/readings.txt'"
if check_end file_input "still running a minute after the dialogue" &&
    [ "$(screen_end file_input 1)" != "Goodbye!" ]; then
  fail file_input "did not end at the farewell"
fi

# Alone at its console, a refusal stays until Enter: a file dropped on the
# program starts it so, with the file's path, as Windows names it, for its
# argument. The argument refused is named as typed, whatever the console's
# code page, a short option by its whole character; the long one's message
# fills more than one write, and a character cut between two would show as
# two wrong ones.
cp "$tests_dir/example_session.in" "$work/July readings.txt"
dropped="Z:${work//\//\\}\\July readings.txt"
long=$(printf 'é%.0s' {1..2100})
refused=(
  "'$dropped'|extra operand '$dropped'"
  "-- café|extra operand 'café'"
  "日本|extra operand '日本'"
  "-é|invalid option -- 'é'"
  "$long|extra operand '$long'"
)
for ((row = 0; row < ${#refused[@]}; row++)); do
  expected=$(printf 'temperature-calculator: %s\nTry %s for more information.' \
    "${refused[row]#*|}" "'temperature-calculator /?'")
  start "refused_$row" "wine $program ${refused[row]%%|*}"
  check_held "refused_$row" "$expected" 2
done

# Whatever it was started for: the help, as a shortcut to "/?" asks.
start help "wine $program /?"
check_held help "Full documentation: README.txt, beside the program."

[ "$status" -ne 0 ] || echo "windows console: as expected"
exit "$status"
