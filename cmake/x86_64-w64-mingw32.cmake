# Cross build for 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64-posix),
# whose programs and tests run here under Wine:
#
#   cmake -B build/windows --toolchain cmake/x86_64-w64-mingw32.cmake
#
# The posix thread model, as GoogleTest needs std::mutex and std::thread.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

# Headers, libraries and CMake packages only from the MinGW tree, never the
# host's (a GoogleTest found there would be a Linux one); tools from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program, the tests too, links libstdc++, libgcc and winpthread in, so
# it needs only the DLLs every Windows has. The linker leaves out its time
# stamp, so the same sources give the same .exe.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--no-insert-timestamp")

# Programs built here run under Wine, in a prefix of the build's own (made by
# cmake/windows.cmake), without a display, and without the Mono and Gecko
# installers a new prefix offers. wine_env runs any Wine tool so. Wine turns
# the arguments into UTF-16 by the locale's character set, so it gets one
# that holds every character: in the C locale, 'é' would come as two others.
set(wine_env env -u DISPLAY LC_ALL=C.UTF-8 WINEPREFIX=${CMAKE_BINARY_DIR}/wine
  WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=)
set(CMAKE_CROSSCOMPILING_EMULATOR ${wine_env} wine)
