# Makes the Windows zip: temperature-calculator.exe, stripped, and README.txt
# and LICENSE.txt, the project's README.md and LICENSE with CR LF line ends.
# As .txt they open in Notepad with a double click, and CR LF reads right in
# any version of it.
#
#   cmake -Dprogram=<exe> -Dsource_dir=<dir> -Dstrip=<strip tool> -Dzip_file=<zip>
#         -P windows_zip.cmake
#
# The same inputs give the same zip: the .exe's header and the files in the
# zip get the time SOURCE_DATE_EPOCH (by default the newest release's date in
# CHANGELOG.md), the files fixed modes, zip -X stores no owner and no extra
# times, and the time is written as UTC.

set(stage ${zip_file}.files)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})

set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
  # The newest release's date in CHANGELOG.md, at midnight UTC: the same in
  # a git checkout and in the release archive, which has no history.
  file(STRINGS ${source_dir}/CHANGELOG.md heading LIMIT_COUNT 1
    REGEX "^## [0-9.]+ \\([0-9]+-[0-9]+-[0-9]+\\)$")
  if(NOT heading MATCHES "\\(([0-9-]+)\\)$")
    message(FATAL_ERROR "${source_dir}/CHANGELOG.md has no heading '## <version> (<year>-<month>-<day>)'")
  endif()
  execute_process(COMMAND date -u -d "${CMAKE_MATCH_1}" +%s
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
# strip stamps the .exe's header with SOURCE_DATE_EPOCH, or else with now.
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
execute_process(
  COMMAND ${strip} -o ${stage}/temperature-calculator.exe ${program}
  COMMAND_ERROR_IS_FATAL ANY)
foreach(from_to IN ITEMS "README.md;README.txt" "LICENSE;LICENSE.txt")
  list(GET from_to 0 from)
  list(GET from_to 1 to)
  file(READ ${source_dir}/${from} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${stage}/${to} "${text}")
endforeach()

set(names temperature-calculator.exe README.txt LICENSE.txt)
file(CHMOD ${stage}/temperature-calculator.exe PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(CHMOD ${stage}/README.txt ${stage}/LICENSE.txt PERMISSIONS
  OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

set(ENV{TZ} UTC)
execute_process(COMMAND touch -d @${epoch} ${names}
  WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)

file(REMOVE ${zip_file})
execute_process(COMMAND zip -X -D -q ${zip_file} ${names}
  WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)
