# Runs a GoogleTest program under Wine, every case in one start, and fails
# as the program fails. A start of Wine that never reaches the program,
# which Wine makes about once in a thousand (exit status 1, nothing
# written), is made again, up to twice: a test program that ran has always
# written something, GoogleTest's first line if nothing else.
#
#   cmake -Drun_with=<emulator command> -Dprogram=<tests.exe>
#         -P windows_gtest_run.cmake

foreach(start RANGE 1 3)
  # Ended before ctest's timeout, which would leave the program running.
  execute_process(COMMAND ${run_with} ${program} TIMEOUT 240
    OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
  if(NOT status STREQUAL "1" OR NOT output STREQUAL "")
    break()
  endif()
  message("${program}: start ${start} of Wine never reached the program")
endforeach()
message("${output}")
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${program}: exit status ${status}")
endif()
