# Warnings and hardening for this project's own targets, which link
# temperature_flags, and how the program uses the C++ runtime
# (temperature_runtime). Code built here from elsewhere (GoogleTest from
# source) keeps its own flags, and its warnings never fail our build.
#
#   MSVC         /W4, and /WX with TEMPERATURE_WERROR
#   GNU, Clang   -Wall -Wextra -Wpedantic, and -Werror with TEMPERATURE_WERROR;
#                the program without exceptions and RTTI
#   ELF (Linux)  optimised builds hardened as Debian hardens its packages,
#                with TEMPERATURE_HARDENING, and tested to be so; linked
#                --as-needed
#   Windows      the C++ runtime linked in
include(CheckPIESupported)

# Off by default, so that a distribution's build, which hardens in its own
# way, gets the distribution's flags alone; the release preset and the
# presets built on it turn it on. The sanitize and fuzz presets leave it
# off: AddressSanitizer misses faults in fortified calls.
option(TEMPERATURE_HARDENING
  "Harden optimised builds: fortified calls, stack protector, PIE, read-only relocations"
  OFF)

add_library(temperature_flags INTERFACE)

# 64-bit file offsets on 32-bit systems too, so that a file past 2 GiB can be
# told from a pipe and its unused input given back.
target_compile_definitions(temperature_flags INTERFACE _FILE_OFFSET_BITS=64)

if(MSVC)
  target_compile_options(temperature_flags INTERFACE
    /W4 $<$<BOOL:${TEMPERATURE_WERROR}>:/WX>)
elseif(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(temperature_flags INTERFACE
    -Wall -Wextra -Wpedantic $<$<BOOL:${TEMPERATURE_WERROR}>:-Werror>)
endif()

if(TEMPERATURE_HARDENING AND CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF"
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  check_pie_supported()
  # _FORTIFY_SOURCE checks only what the optimiser can see, so only
  # optimised builds get it; -U first, as some compilers predefine it.
  set(hardening_compile_options -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2
    -fstack-protector-strong -Wformat -Werror=format-security)
  set(optimised $<CONFIG:Release,RelWithDebInfo,MinSizeRel>)
  target_compile_options(temperature_flags INTERFACE
    "$<${optimised}:${hardening_compile_options}>")
  target_link_options(temperature_flags INTERFACE
    $<${optimised}:-Wl,-z,relro,-z,now>)
endif()

# temperature_runtime, for the program and its dialogue library: they use
# neither exceptions nor run-time type information, and built without them
# they need nothing from the C++ runtime library, so that on Linux the
# linker, told to link only what is used, leaves the program needing libc
# alone. Built with libstdc++'s assertions (-D_GLIBCXX_ASSERTIONS, as Fedora
# builds), it needs libstdc++.so.6 too, for the function a failed assertion
# calls; those are left as the distribution wants them. Windows has no C++
# runtime of its own to share: there it is linked in, so that the program
# runs on a bare Windows.
#
# A distribution's flags (CXXFLAGS, so CMAKE_CXX_FLAGS) may say -fexceptions,
# as Fedora's do. CMake writes CMAKE_CXX_FLAGS and CMAKE_CXX_FLAGS_<CONFIG>
# before the targets' compile options on each command line, so these come
# last and win; .ci/package checks that order in rpmbuild's log.
add_library(temperature_runtime INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  target_compile_options(temperature_runtime INTERFACE -fno-rtti -fno-exceptions)
  if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    target_link_options(temperature_runtime INTERFACE -Wl,--as-needed)
  endif()
  if(WIN32)
    target_link_options(temperature_runtime INTERFACE -static-libstdc++ -static-libgcc)
  endif()
endif()

# The project's own optimised, hardened builds (the test preset and those
# built on it) check what they were built to be: hardened, as hardening-check
# sees it (from Debian's devscripts; without control-flow protection, which
# Debian 12 does not build with either), and needing libc alone
# (.ci/needs-libc-alone). A distribution's build, hardened in its own way
# and perhaps with libstdc++'s assertions, is checked by .ci/package.
if(TEMPERATURE_TESTS AND TEMPERATURE_HARDENING
   AND CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF"
   AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  find_program(TEMPERATURE_HARDENING_CHECK hardening-check)
  if(TEMPERATURE_HARDENING_CHECK)
    add_test(NAME hardening COMMAND ${TEMPERATURE_HARDENING_CHECK}
      --nocfprotection $<TARGET_FILE:temperature-calculator>)
  else()
    # Where it is missing the test says so and counts as skipped, as the
    # README's install line leaves devscripts out.
    add_test(NAME hardening COMMAND ${CMAKE_COMMAND} -E echo
      "hardening-check (Debian's devscripts) is not installed: the program's hardening is not checked")
    set_tests_properties(hardening PROPERTIES
      SKIP_REGULAR_EXPRESSION "is not installed")
  endif()
  add_test(NAME needs_libc_alone
    COMMAND ${PROJECT_SOURCE_DIR}/.ci/needs-libc-alone
            $<TARGET_FILE:temperature-calculator>)
endif()
