# Sourced by the CI scripts: the Debian packages each check needs, and their
# installation where this machine lacks them.
#
#   . .ci/packages.sh
#   need_packages build package_checks   # any of the groups below
#   install_missing_packages
#
# A package counts as there when what it gives is there, from wherever it
# came: a node installed from node's own packages, which bring npm with
# them and conflict with Debian's, keeps its npm, and Debian's is not asked
# for. .ci/install-packages installs them all, or the groups it is given.

missing_packages=()

# Every group below, as .ci/run needs them.
package_groups=(build lint package_checks platforms windows web screen_reader)

# A package, then a command, or the absolute path of a file, that shows it
# is there. Only an absolute path is taken as a file: a relative one could be
# a file or folder of the working tree, such as cmake/.
need() {
  case $2 in
    /*) [ -e "$2" ] || missing_packages+=("$1") ;;
    *) command -v "$2" >/dev/null 2>&1 || missing_packages+=("$1") ;;
  esac
}

# The README's commands, the sanitizers, the fuzzer and the benchmark.
packages_build() {
  need g++ g++
  need cmake cmake
  need ninja-build ninja
  need git git
  need libgtest-dev /usr/include/gtest/gtest.h
  need clang clang++
  need libclang-rt-14-dev /usr/lib/llvm-14/lib/clang/14.0.6/lib/linux/libclang_rt.fuzzer-x86_64.a
  need man-db man
  need python3 python3
}

# .ci/lint: clang-tidy (with run-clang-tidy) and clang-format, and emscripten
# for the web page's adapter.
packages_lint() {
  need clang-tidy clang-tidy
  need clang-format clang-format
  need emscripten emcc
}

# .ci/package: the Debian packages and the RPMs, made by the distributions'
# tools, and their checks.
packages_package_checks() {
  # dpkg-buildpackage refuses to start without it.
  need build-essential /usr/share/build-essential/list
  need dpkg-dev dpkg-buildpackage
  need debhelper dh
  need lintian lintian
  need autopkgtest autopkgtest
  need mmdebstrap mmdebstrap
  need devscripts hardening-check
  need rpm rpmbuild
  need rpm2cpio rpm2cpio
  need rpmlint rpmlint
  need file file
  need cpio cpio
  need binutils readelf
}

# .ci/platforms: 32-bit x86, s390x under qemu-user, clang with libc++.
packages_platforms() {
  need g++-i686-linux-gnu i686-linux-gnu-g++
  need g++-s390x-linux-gnu s390x-linux-gnu-g++
  need qemu-user qemu-s390x
  need googletest /usr/src/googletest/CMakeLists.txt
  need clang clang++
  need libc++-14-dev /usr/lib/llvm-14/include/c++/v1/iostream
  need libc++abi-14-dev /usr/lib/llvm-14/lib/libc++abi.a
  need devscripts hardening-check
}

# .ci/windows: MinGW-w64, Wine, the zip tools, and tmux for the program's
# console test.
packages_windows() {
  need g++-mingw-w64-x86-64-posix x86_64-w64-mingw32-g++-posix
  need binutils-mingw-w64-x86-64 x86_64-w64-mingw32-objdump
  need googletest /usr/src/googletest/CMakeLists.txt
  need wine wine
  need wine64 /usr/lib/wine/wine64
  need zip zip
  need unzip zipinfo
  need tmux tmux
}

# .ci/web: emscripten and GoogleTest's sources for the page and its
# in-process tests, the browsers and node for the browser tests. WebKit is
# WebKitGTK's MiniBrowser, which its WebDriver brings, on an X display of
# its own.
packages_web() {
  need emscripten emcc
  need googletest /usr/src/googletest/CMakeLists.txt
  need chromium chromium
  need firefox-esr firefox-esr
  need webkit2gtk-driver WebKitWebDriver
  need xvfb Xvfb
  need nodejs node
  need npm npm
  need python3 python3
}

# .ci/screen-reader: Orca in Firefox and Chromium on a display of its own,
# speaking through speech-dispatcher's dummy voice, xdotool to type and
# xclip to paste.
packages_screen_reader() {
  need orca orca
  need python3-pyatspi /usr/lib/python3/dist-packages/pyatspi/__init__.py
  need speech-dispatcher /usr/lib/speech-dispatcher-modules/sd_dummy
  need at-spi2-core /usr/libexec/at-spi-bus-launcher
  need dbus-daemon dbus-daemon
  need xvfb Xvfb
  need x11-utils xdpyinfo
  need xdotool xdotool
  need xclip xclip
  need firefox-esr firefox-esr
  need chromium chromium
  need python3 python3
}

need_packages() {
  local group
  for group in "$@"; do
    if ! declare -F "packages_$group" >/dev/null; then
      echo "no group of packages named '$group'; the groups: ${package_groups[*]}" >&2
      return 1
    fi
    "packages_$group"
  done
}

install_missing_packages() {
  [ ${#missing_packages[@]} -gt 0 ] || return 0
  # A package two groups need is installed once.
  local unique
  mapfile -t unique < <(printf '%s\n' "${missing_packages[@]}" | sort -u)
  echo "installing: ${unique[*]}"
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    "${unique[@]}"
  missing_packages=()
}
