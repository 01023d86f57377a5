# Warnings and hardening for this project's own targets, which link
# temperature_flags. Code built here from elsewhere (GoogleTest from source)
# keeps its own flags, and its warnings never fail our build.
#
#   MSVC         /W4, and /WX with TEMPERATURE_WERROR
#   GNU, Clang   -Wall -Wextra -Wpedantic, and -Werror with TEMPERATURE_WERROR
#   ELF (Linux)  optimised builds hardened as Debian hardens its packages,
#                with TEMPERATURE_HARDENING
include(CheckPIESupported)

# The sanitize and fuzz presets turn it off: AddressSanitizer misses faults
# in fortified calls.
option(TEMPERATURE_HARDENING
  "Harden optimised builds: fortified calls, stack protector, PIE, read-only relocations"
  ON)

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

# temperature_static_runtime: the program needs nothing from the C++ runtime
# but a few small pieces; linking those in keeps its start-up and memory those
# of a C program (it links only libc). Apple's linker has no static libgcc,
# and MSVC has its own runtime options.
add_library(temperature_static_runtime INTERFACE)
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang" AND NOT APPLE AND NOT MSVC)
  target_link_options(temperature_static_runtime INTERFACE
    -static-libstdc++ -static-libgcc)
  if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    target_link_options(temperature_static_runtime INTERFACE -Wl,--as-needed)
  endif()
endif()
