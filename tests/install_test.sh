#!/bin/sh
# Installs the program and its manual page from a build folder into a
# temporary prefix, makes the Debian package from the same folder, checks
# what each holds, and runs the installed and the packaged program on the
# example session. The package's copyright file must carry LICENSE, and its
# changelog the newest release in CHANGELOG.md.
#
#   install_test.sh BUILD_DIR SOURCE_DIR VERSION
#
# CMAKE and CPACK name the tools to use (default: cmake and cpack on PATH).
# Needs dpkg-deb, dpkg-shlibdeps and dpkg-parsechangelog (Debian's dpkg and
# dpkg-dev), readelf (binutils) and git, whose last commit gives the
# package's timestamps; runs the manual page through man only where man is
# installed.
set -eu

if [ $# -ne 3 ]; then
  echo "usage: $0 BUILD_DIR SOURCE_DIR VERSION" >&2
  exit 2
fi
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
version=$3
cmake=${CMAKE:-cmake}
cpack=${CPACK:-cpack}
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

# Renders a manual page with man, which must not warn.
check_page_renders() {
  if ! command -v man >/dev/null 2>&1; then
    echo "install_test: man is not installed; $1 not rendered"
    return
  fi
  LC_ALL=C MANWIDTH=80 man --warnings -l "$1" >"$tmp/man.out" 2>"$tmp/man.err" ||
    fail_with_log "$tmp/man.err" "man -l $1 failed"
  [ ! -s "$tmp/man.err" ] || fail_with_log "$tmp/man.err" "man warns about $1"
  for section in NAME SYNOPSIS DESCRIPTION 'EXIT STATUS' EXAMPLES; do
    grep -q "^$section\$" "$tmp/man.out" ||
      fail "$1 renders without a $section section"
  done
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

printf '%s\n' "./bin/$program" "./share/man/man1/$program.1" >"$tmp/want"
list_files "$prefix" >"$tmp/got"
if ! cmp -s "$tmp/want" "$tmp/got"; then
  diff -u "$tmp/want" "$tmp/got" >&2 || true
  fail "cmake --install installed other files than these"
fi
[ -x "$prefix/bin/$program" ] || fail "the installed program is not executable"
cmp "$page_source" "$prefix/share/man/man1/$program.1" ||
  fail "the installed manual page is not the one in docs/"

run_example "installed program" "$prefix/bin/$program"
check_page_renders "$page_source"

# --- cpack -G DEB -------------------------------------------------------

for tool in dpkg dpkg-deb dpkg-shlibdeps dpkg-parsechangelog; do
  command -v "$tool" >/dev/null 2>&1 ||
    fail "$tool is not installed (apt-get install -y dpkg-dev)"
done
command -v readelf >/dev/null 2>&1 ||
  fail "readelf is not installed (apt-get install -y binutils)"

"$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/package" \
  >"$tmp/cpack.log" 2>&1 || fail_with_log "$tmp/cpack.log" "cpack -G DEB failed"

arch=$(dpkg --print-architecture)
deb=$tmp/package/${program}_${version}_$arch.deb
[ -f "$deb" ] ||
  fail "cpack made no $(basename "$deb"), but: $(cd "$tmp/package" && ls)"

# Mode, owner and path of everything, folders too: their modes must not
# depend on the umask.
dpkg-deb -c "$deb" | awk '{ print $1, $2, $NF }' | sort >"$tmp/got"
doc=./usr/share/doc/$program
printf '%s\n' \
  "drwxr-xr-x root/root ./usr/" \
  "drwxr-xr-x root/root ./usr/bin/" \
  "drwxr-xr-x root/root ./usr/share/" \
  "drwxr-xr-x root/root ./usr/share/doc/" \
  "drwxr-xr-x root/root $doc/" \
  "drwxr-xr-x root/root ./usr/share/man/" \
  "drwxr-xr-x root/root ./usr/share/man/man1/" \
  "-rw-r--r-- root/root ./usr/share/man/man1/$program.1.gz" \
  "-rw-r--r-- root/root $doc/changelog.gz" \
  "-rw-r--r-- root/root $doc/copyright" \
  "-rwxr-xr-x root/root ./usr/bin/$program" | sort >"$tmp/want"
if ! cmp -s "$tmp/want" "$tmp/got"; then
  diff -u "$tmp/want" "$tmp/got" >&2 || true
  fail "the package holds other files than these"
fi

field() {
  dpkg-deb -f "$deb" "$1"
}
expect_field() {
  value=$(field "$1")
  [ "$value" = "$2" ] || fail "package field $1 is '$value', not '$2'"
}
expect_field Package "$program"
expect_field Version "$version"
expect_field Architecture "$arch"
expect_field Section utils
expect_field Priority optional
field Maintainer | grep -Eq '^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$' ||
  fail "package field Maintainer is '$(field Maintainer)', not 'name <address>'"
# dpkg-shlibdeps writes the C library with the least version the binary
# needs; a hand-written list would not have it.
field Depends | grep -Eq '(^|, )libc6 \(>= [0-9][^)]*\)(,|$)' ||
  fail "package field Depends is '$(field Depends)', without 'libc6 (>= ...)'"
# A summary line and then a longer text.
[ "$(field Description | sed -n '1{/[^ ]/p;}')" ] ||
  fail "package field Description has no summary"
[ "$(field Description | sed -n '2,${/^ [^ ]/p;}')" ] ||
  fail "package field Description has no longer text"

root=$tmp/root
dpkg-deb -x "$deb" "$root"
dpkg-deb -e "$deb" "$tmp/control"
(cd "$root" && md5sum --quiet -c "$tmp/control/md5sums") >"$tmp/md5.log" 2>&1 ||
  fail_with_log "$tmp/md5.log" "the package's md5sums do not match its files"
packaged_page=$root/usr/share/man/man1/$program.1.gz
gzip -dc "$packaged_page" | cmp - "$page_source" ||
  fail "the packaged manual page is not the one in docs/, gzipped"

# gzip -n: neither a file name (flag 8) nor a time in the header, so the
# same text gives the same bytes.
check_gzip_has_no_name_or_time() {
  read -r id1 id2 method flags time0 time1 time2 time3 <<EOF
$(od -An -tu1 -N8 "$1")
EOF
  [ "$id1 $id2 $method" = "31 139 8" ] || fail "$1 is not gzip data"
  [ $((flags & 8)) -eq 0 ] || fail "$1 holds a file name (gzip without -n)"
  [ "$time0$time1$time2$time3" = 0000 ] || fail "$1 holds a time (gzip without -n)"
}
check_gzip_has_no_name_or_time "$packaged_page"
check_gzip_has_no_name_or_time "$root/$doc/changelog.gz"

# Stripped as Debian strips: no symbol table, and no .comment naming the
# compiler.
readelf -S --wide "$root/usr/bin/$program" >"$tmp/sections" 2>&1 ||
  fail_with_log "$tmp/sections" "readelf cannot read the packaged program"
grep -Fq ' .text ' "$tmp/sections" ||
  fail_with_log "$tmp/sections" "readelf lists no .text in the packaged program"
for section in .symtab .comment; do
  if grep -Fq " $section " "$tmp/sections"; then
    fail "the packaged program keeps its $section section"
  fi
done

# Debian's machine-readable copyright file: the header, one paragraph for
# all files, and as the text of its License field the licence in LICENSE,
# each line indented by a blank and an empty line written as ".".
copyright=$root/$doc/copyright
printf '%s\n' \
  'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "Upstream-Name: $program" \
  '' \
  'Files: *' \
  'Copyright: 2026 the temperature-calculator authors' \
  'License: MIT' >"$tmp/want"
sed -n '1,/^License: /p' "$copyright" >"$tmp/got"
if ! cmp -s "$tmp/want" "$tmp/got"; then
  diff -u "$tmp/want" "$tmp/got" >&2 || true
  fail "the package's copyright file does not begin with these fields"
fi
sed '1,/^Copyright (c) 2026 the temperature-calculator authors$/d' \
  "$source/LICENSE" | sed '1{/^$/d;}' >"$tmp/want"
sed '1,/^License: /d' "$copyright" | sed 's/^ //; s/^\.$//' >"$tmp/got"
if [ ! -s "$tmp/want" ] || ! cmp -s "$tmp/want" "$tmp/got"; then
  diff -u "$tmp/want" "$tmp/got" >&2 || true
  fail "the package's copyright file does not hold the licence in LICENSE"
fi

# The changelog of a native package, in Debian's format: its newest entry
# is this version's in CHANGELOG.md, with its date and items.
gzip -dc "$root/$doc/changelog.gz" >"$tmp/changelog"
changelog_field() {
  dpkg-parsechangelog -l "$tmp/changelog" -S "$1" 2>"$tmp/parse.err" ||
    fail_with_log "$tmp/parse.err" "dpkg-parsechangelog cannot read the package's changelog"
}
[ "$(changelog_field Version)" = "$version" ] ||
  fail "the package's changelog begins with version $(changelog_field Version), not $version"
[ "$(changelog_field Maintainer)" = "$(field Maintainer)" ] ||
  fail "the package's changelog is signed by $(changelog_field Maintainer), not the Maintainer"
release_date=$(awk -v heading="## $version (" '
  index($0, heading) == 1 { print substr($0, length(heading) + 1, 10); exit }' \
  "$source/CHANGELOG.md")
[ -n "$release_date" ] || fail "CHANGELOG.md has no heading '## $version (<date>)'"
want_date=$(LC_ALL=C date -u -R -d "$release_date") ||
  fail "CHANGELOG.md dates $version '$release_date', which is no date"
[ "$(changelog_field Date)" = "$want_date" ] ||
  fail "the package's changelog dates $version '$(changelog_field Date)', not '$want_date'"
awk -v heading="## $version (" '
  index($0, heading) == 1 { inside = 1; next }
  inside && /^## / { exit }
  inside && /^- / { print "  * " substr($0, 3); next }
  inside && /^  / { print "  " $0 }' "$source/CHANGELOG.md" >"$tmp/want"
changelog_field Changes | sed '1,3d' >"$tmp/got"
if [ ! -s "$tmp/want" ] || ! cmp -s "$tmp/want" "$tmp/got"; then
  diff -u "$tmp/want" "$tmp/got" >&2 || true
  fail "the package's changelog does not list the changes CHANGELOG.md lists for $version"
fi

run_example "packaged program" "$root/usr/bin/$program"
check_page_renders "$packaged_page"

echo "install_test: installed, packaged as $(basename "$deb"), both run the example"
