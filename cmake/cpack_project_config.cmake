# CPack reads this before it makes each package.
#
# The packages' timestamps are SOURCE_DATE_EPOCH: the caller's, or else
# the time of the last commit, so that the same commit gives the same
# package whenever and wherever it is built.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(
    COMMAND "${CPACK_TEMPERATURE_GIT}" -C "${CPACK_TEMPERATURE_SOURCE_DIR}"
            log -1 --format=%ct
    OUTPUT_VARIABLE commit_time OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_VARIABLE git_error RESULT_VARIABLE git_status)
  if(NOT git_status EQUAL 0 OR NOT commit_time MATCHES "^[0-9]+$")
    message(FATAL_ERROR
      "cannot take SOURCE_DATE_EPOCH from the last commit in "
      "${CPACK_TEMPERATURE_SOURCE_DIR} (${git_status}: ${git_error}); "
      "set SOURCE_DATE_EPOCH to the release's time in seconds")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
endif()
