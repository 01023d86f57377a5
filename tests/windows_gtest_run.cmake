# Runs a GoogleTest program under Wine, every case in one start, and fails
# as the program fails; a start of Wine that never reached the program is
# made again (windows_start.sh).
#
#   cmake -Drun_with=<emulator command> -Dprogram=<tests.exe>
#         -P windows_gtest_run.cmake

set(output ${program}.output)
# Ended before ctest's timeout, which would leave the program running.
execute_process(
  COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/windows_start.sh /dev/null
    ${output} ${output} ${run_with} ${program}
  TIMEOUT 240 RESULT_VARIABLE status)
file(READ ${output} text)
string(REPLACE "\r\n" "\n" text "${text}")
message("${text}")
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${program}: exit status ${status}")
endif()
