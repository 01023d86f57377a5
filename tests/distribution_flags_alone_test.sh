#!/usr/bin/env bash
# .ci/distribution-flags-alone on build logs of its own: the distributions'
# flags, -Werror=format-security and fortification among them, pass; a
# -Werror or a hardening flag besides them, a command without them and a log
# without a compiler command are refused, each in its own words.
#
#   tests/distribution_flags_alone_test.sh
set -euo pipefail
cd "$(dirname "$0")/.."

tmp=$(mktemp -d "${TMPDIR:-/tmp}/distribution-flags-alone-test.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' HUP INT TERM
failures=0

# check CASE CXXFLAGS LDFLAGS STATUS OUTPUT <LOG: the check on the log on
# standard input must end with STATUS and write OUTPUT, its standard output
# and error together.
check() {
  cat >"$tmp/log"
  local status=0
  .ci/distribution-flags-alone "$tmp/log" "$2" "$3" build >"$tmp/got" 2>&1 || status=$?
  printf '%s\n' "$5" >"$tmp/want"
  if [ "$status" -ne "$4" ]; then
    echo "$1: exit status $status, not $4" >&2
    failures=$((failures + 1))
  fi
  if ! cmp -s "$tmp/want" "$tmp/got"; then
    echo "$1: the output differs:" >&2
    diff -u "$tmp/want" "$tmp/got" >&2 || true
    failures=$((failures + 1))
  fi
}

# Debian 12's flags as debhelper hands them to CMake (CPPFLAGS in CXXFLAGS),
# and Fedora's.
debian='-g -O2 -ffile-prefix-map=/build/deb/t=. -fstack-protector-strong -Wformat -Werror=format-security -Wdate-time -D_FORTIFY_SOURCE=2'
debian_ld='-Wl,-z,relro -Wl,-z,now'
fedora='-O2 -flto=auto -fexceptions -g -Wall -Werror=format-security -Wp,-U_FORTIFY_SOURCE,-D_FORTIFY_SOURCE=3 -Wp,-D_GLIBCXX_ASSERTIONS -fstack-protector-strong -fstack-clash-protection -fcf-protection'
fedora_ld='-Wl,-z,relro -Wl,--as-needed -Wl,-z,now'
own='-std=c++20 -Wall -Wextra -Wpedantic -fno-rtti -fno-exceptions'
passed="distribution-flags-alone: build: no compiler command has a -Werror or a hardening flag besides the distribution's flags"
refused="distribution-flags-alone: build builds with"

check "Debian's flags, among the build's other lines" "$debian" "$debian_ld" 0 "$passed" <<EOF
-- Check for working CXX compiler: /usr/bin/c++ - skipped
	cd obj-x86_64-linux-gnu && LC_ALL=C.UTF-8 ninja -j4 -v
[1/3] /usr/bin/c++ -D_FILE_OFFSET_BITS=64 -Isrc $debian $own -o dialogue.o -c src/dialogue.cpp
[2/3] /usr/bin/c++ -D_FILE_OFFSET_BITS=64 -Isrc $debian $own -o main.o -c src/main.cpp
[3/3] : && /usr/bin/c++ $debian $debian_ld main.o -o temperature-calculator -Wl,--as-needed dialogue.a && :
EOF

check "Fedora's flags" "$fedora" "$fedora_ld" 0 "$passed" <<EOF
[1/2] /usr/bin/g++ -D_FILE_OFFSET_BITS=64 -Isrc $fedora $own -o main.o -c src/main.cpp
[2/2] : && /usr/bin/g++ $fedora $fedora_ld main.o -o temperature-calculator -Wl,--as-needed && :
EOF

check "-Werror besides Debian's flags" "$debian" "$debian_ld" 1 \
  "$refused -Werror of the project's own, besides the distribution's flags: [2/3] /usr/bin/c++ -Isrc $debian $own -Werror -o main.o -c src/main.cpp" <<EOF
[1/3] /usr/bin/c++ -Isrc $debian $own -o dialogue.o -c src/dialogue.cpp
[2/3] /usr/bin/c++ -Isrc $debian $own -Werror -o main.o -c src/main.cpp
EOF

check "-Werror before Fedora's flags" "$fedora" "$fedora_ld" 1 \
  "$refused -Werror of the project's own, besides the distribution's flags: [1/2] /usr/bin/g++ -Werror $fedora $own -o main.o -c src/main.cpp" <<EOF
[1/2] /usr/bin/g++ -Werror $fedora $own -o main.o -c src/main.cpp
EOF

check "the project's hardening besides Debian's" "$debian" "$debian_ld" 1 \
  "$refused -U_FORTIFY_SOURCE of the project's own, besides the distribution's flags: [1/1] /usr/bin/c++ -Isrc $debian $own -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security -o main.o -c src/main.cpp" <<EOF
[1/1] /usr/bin/c++ -Isrc $debian $own -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat -Werror=format-security -o main.o -c src/main.cpp
EOF

check "the project's immediate binding besides Debian's" "$debian" "$debian_ld" 1 \
  "$refused -Wl,-z,relro,-z,now of the project's own, besides the distribution's flags: [1/1] : && /usr/bin/c++ $debian $debian_ld main.o -o temperature-calculator -Wl,--as-needed -Wl,-z,relro,-z,now && :" <<EOF
[1/1] : && /usr/bin/c++ $debian $debian_ld main.o -o temperature-calculator -Wl,--as-needed -Wl,-z,relro,-z,now && :
EOF

check "a command without the distribution's flags" "$debian" "$debian_ld" 1 \
  "distribution-flags-alone: a command of build lacks the distribution's flags ($debian): [2/2] /usr/bin/c++ -Isrc -g -O2 $own -o main.o -c src/main.cpp" <<EOF
[1/2] /usr/bin/c++ -Isrc $debian $own -o dialogue.o -c src/dialogue.cpp
[2/2] /usr/bin/c++ -Isrc -g -O2 $own -o main.o -c src/main.cpp
EOF

check "no compiler command" "$debian" "$debian_ld" 1 \
  "distribution-flags-alone: the build log shows no compiler command" <<EOF
-- Configuring done
[1/1] cd /build/t && /usr/bin/cmake -E touch stamp
EOF

# A build with no distribution's flags at all, its commands as
# `ninja -t commands` lists them.
check "no distribution's flags" "" "" 0 "$passed" <<EOF
/usr/bin/c++ -Isrc -O3 -DNDEBUG $own -o main.o -c src/main.cpp
: && /usr/bin/c++ -O3 -DNDEBUG main.o -o temperature-calculator -Wl,--as-needed && :
EOF

check "-Werror with no distribution's flags" "" "" 1 \
  "$refused -Werror of the project's own, besides the distribution's flags: /usr/bin/c++ -Isrc -O3 -DNDEBUG $own -Werror -o main.o -c src/main.cpp" <<EOF
/usr/bin/c++ -Isrc -O3 -DNDEBUG $own -Werror -o main.o -c src/main.cpp
EOF

[ "$failures" -eq 0 ] || { echo "distribution_flags_alone_test: $failures checks failed" >&2; exit 1; }
echo "distribution_flags_alone_test: passed"
