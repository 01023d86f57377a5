# 32-bit x86 Linux, with Debian's cross compiler (g++-i686-linux-gnu) and its
# libraries in /usr/i686-linux-gnu.
#
#   cmake --workflow --preset i686
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(cross_root /usr/i686-linux-gnu)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH ${cross_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# An x86_64 kernel runs these programs itself, but a 64-bit Debian has no
# /lib/ld-linux.so.2: they load with the cross libraries instead, so that
# the tests run here, on the build machine, without an emulator.
set(CMAKE_EXE_LINKER_FLAGS_INIT
  "-Wl,--dynamic-linker=${cross_root}/lib/ld-linux.so.2 -Wl,-rpath,${cross_root}/lib")
