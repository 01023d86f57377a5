#!/usr/bin/env bash
# A start under Wine made again when it never reached the program. Wine now
# and then fails to start a program at all: started by wine, it ends with
# exit status 1, nothing written; started by cmd, cmd says it could not
# start it. Such a start is made again, up to twice. The programs tested
# never end so: a test program writes at least GoogleTest's first line, and
# temperature-calculator tells why it fails, and never in cmd's words.
#
# Run, it starts a command with its standard input, output and errors in
# the files given (the output and the errors may be one file), and exits as
# the command does:
#
#   windows_start.sh <input> <output> <errors> <command> [<argument>...]
#
# Sourced, it gives start_until_reached to a test that starts the program
# in its own way, as at a console.

# What Wine's cmd says when it cannot start a program.
cmd_could_not_start="Application could not be started"

# Runs the command given, which makes one start and sets started_status to
# its exit status (empty while it runs on) and started_files to the files
# that hold what it wrote, up to three times, for as long as the start never
# reached the program. name tells which start that was. The command itself
# clears what a start before it left.
start_until_reached() {
  local name=$1 tries
  shift
  for ((tries = 1; tries <= 3; tries++)); do
    "$@"
    never_reached_program || return 0
    echo "$name: start $tries of Wine never reached the program" >&2
  done
  return 0
}

never_reached_program() {
  grep -q -F "$cmd_could_not_start" "${started_files[@]}" && return 0
  [ "$started_status" = 1 ] && ! grep -q '[^[:space:]]' "${started_files[@]}"
}

start_with_files() {
  if [ "$errors" = "$output" ]; then
    "$@" <"$input" >"$output" 2>&1
  else
    "$@" <"$input" >"$output" 2>"$errors"
  fi
  started_status=$?
  started_files=("$output" "$errors")
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  input=$1 output=$2 errors=$3
  shift 3
  start_until_reached "$output" start_with_files "$@"
  exit "$started_status"
fi
