# 64-bit big-endian IBM Z Linux, with Debian's cross compiler
# (g++-s390x-linux-gnu) and its libraries in /usr/s390x-linux-gnu. The tests
# run under qemu-user (package qemu-user).
#
#   cmake --workflow --preset s390x
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(cross_root /usr/s390x-linux-gnu)

set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)
set(CMAKE_FIND_ROOT_PATH ${cross_root})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# ctest, and GoogleTest's test discovery, run the programs through this.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-s390x -L ${cross_root})
