#!/bin/sh
# Renders a manual page with man, which must not warn, and checks that it
# has the sections a reader looks for. man comes with man-db, which nothing
# else in the tests needs: where man is missing this says so and exits 77,
# which ctest counts as skipped.
#
#   man_page_test.sh PAGE
set -eu

if [ $# -ne 1 ]; then
  echo "usage: $0 PAGE" >&2
  exit 2
fi
page=$1

if ! command -v man >/dev/null 2>&1; then
  echo "man_page_test: man (man-db) is not installed; $page is not rendered"
  exit 77
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/temperature-calculator-man.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' HUP INT TERM

fail_with_log() {
  cat "$1" >&2
  echo "man_page_test: $2" >&2
  exit 1
}

LC_ALL=C MANWIDTH=80 man --warnings -l "$page" >"$tmp/man.out" 2>"$tmp/man.err" ||
  fail_with_log "$tmp/man.err" "man -l $page failed"
[ ! -s "$tmp/man.err" ] || fail_with_log "$tmp/man.err" "man warns about $page"
for section in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' EXAMPLES; do
  grep -q "^$section\$" "$tmp/man.out" || {
    echo "man_page_test: $page renders without a $section section" >&2
    exit 1
  }
done
echo "man_page_test: $page renders without a warning, with its sections"
