#!/bin/sh
# Installs the program and its manual page from a build folder into a
# temporary prefix, checks what it installed and runs the installed program
# on the example session; checks too that the page in the source names this
# version and shows what the program prints. The page's rendering is a test
# of its own (man_page_test.sh), as it needs man.
#
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION
#
# CMAKE names the cmake to use (default: cmake on PATH).
set -eu

if [ $# -ne 3 ]; then
  echo "usage: $0 BUILD_DIR SOURCE_DIR VERSION" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
version=$3
cmake=${CMAKE:-cmake}
program=temperature-calculator
page_source=$source/docs/$program.1

tmp=$(mktemp -d "${TMPDIR:-/tmp}/$program-install.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' HUP INT TERM

fail() {
  echo "install_test: $*" >&2
  exit 1
}

# Shows a log and fails.
fail_with_log() {
  log=$1
  shift
  cat "$log" >&2
  fail "$@"
}

example_in=$source/tests/example_session.in
example_out=$source/tests/example_session.out

# Runs an installed copy of the program on the example session, from a
# folder of its own so nothing can come from the build folder.
run_example() {
  where=$1
  mkdir "$tmp/run"
  status=0
  (cd "$tmp/run" && "$2" <"$example_in" >"$tmp/run.out" 2>"$tmp/run.err") ||
    status=$?
  rm -rf "$tmp/run"
  [ "$status" -eq 0 ] || fail_with_log "$tmp/run.err" "$where: exit status $status"
  [ ! -s "$tmp/run.err" ] || fail_with_log "$tmp/run.err" "$where: wrote to standard error"
  if ! cmp -s "$example_out" "$tmp/run.out"; then
    diff -u "$example_out" "$tmp/run.out" >&2 || true
    fail "$where: the example session differs"
  fi
}

# Lists the regular files and links under a folder, one relative path a line.
list_files() {
  (cd "$1" && find . ! -type d | sort)
}

# --- The manual page in the source tree ---------------------------------

grep -q "^\\.TH .* \"$program $version\"" "$page_source" ||
  fail "the .TH line of $page_source does not name version $version"

# The first example display holds the command and then the output of the
# example session, byte for byte: each prompt's closing blank is written
# there as an escaped blank.
awk '/^\.EX$/ { inside = 1; next }
     /^\.EE$/ { exit }
     inside && !command { command = 1; next }
     inside { gsub(/\\-/, "-"); gsub(/\\ /, " "); print }' \
  "$page_source" >"$tmp/page-example.out"
if ! cmp -s "$example_out" "$tmp/page-example.out"; then
  diff -u "$example_out" "$tmp/page-example.out" >&2 || true
  fail "the example in $page_source is not what the program prints"
fi

# --- cmake --install ----------------------------------------------------

prefix=$tmp/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$tmp/install.log" 2>&1 ||
  fail_with_log "$tmp/install.log" "cmake --install failed"

# What an installation under a prefix holds: the program and the page as
# it is in docs/.
check_installed() {
  root=$1
  printf '%s\n' "./bin/$program" "./share/man/man1/$program.1" >"$tmp/want"
  list_files "$root" >"$tmp/got"
  if ! cmp -s "$tmp/want" "$tmp/got"; then
    diff -u "$tmp/want" "$tmp/got" >&2 || true
    fail "cmake --install put other files than these under $root"
  fi
  [ -x "$root/bin/$program" ] || fail "the program installed under $root is not executable"
  cmp "$page_source" "$root/share/man/man1/$program.1" ||
    fail "the manual page installed under $root is not the one in docs/"
}
check_installed "$prefix"

# As packaging tools install: the prefix the system will see, and the
# files staged under DESTDIR.
DESTDIR=$tmp/stage "$cmake" --install "$build" --prefix /usr >"$tmp/install.log" 2>&1 ||
  fail_with_log "$tmp/install.log" "DESTDIR=... cmake --install --prefix /usr failed"
[ "$(cd "$tmp/stage" && find . -mindepth 1 -maxdepth 1)" = ./usr ] ||
  fail "with DESTDIR, cmake --install put files outside DESTDIR/usr"
check_installed "$tmp/stage/usr"

run_example "installed program" "$prefix/bin/$program"

echo "install_test: installed under a prefix and under DESTDIR; the program runs the example"
