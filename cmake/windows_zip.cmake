# Makes the Windows zip: one folder, named after the version, holding
# temperature-calculator.exe, stripped, and the text files README.txt,
# CHANGELOG.txt and LICENSE.txt that cmake/windows.cmake wrote.
#
#   cmake -Dprogram=<exe> -Dtexts=<folder of the text files>
#         -Dchangelog=<CHANGELOG.md> -Dstrip=<strip tool> -Dfolder=<name>
#         -Dzip_file=<zip> -P windows_zip.cmake
#
# The same inputs give the same zip: the .exe's header and the files in the
# zip get the time SOURCE_DATE_EPOCH (by default the newest release's date in
# CHANGELOG.md), the files fixed modes, zip -X stores no owner and no extra
# times, and the time is written as UTC. CPack's ZIP generator cannot do
# this: the zip writer it shares with cmake -E tar stores each file's access
# and change times, and no tool sets a change time.

set(stage ${zip_file}.files)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage}/${folder})

set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
  # The newest release's date in CHANGELOG.md, at midnight UTC: the same in
  # a git checkout and in the release archive, which has no history.
  file(STRINGS ${changelog} heading LIMIT_COUNT 1
    REGEX "^## [0-9.]+ \\([0-9]+-[0-9]+-[0-9]+\\)$")
  if(NOT heading MATCHES "\\(([0-9-]+)\\)$")
    message(FATAL_ERROR "${changelog} has no heading '## <version> (<year>-<month>-<day>)'")
  endif()
  execute_process(COMMAND date -u -d "${CMAKE_MATCH_1}" +%s
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
endif()
# strip stamps the .exe's header with SOURCE_DATE_EPOCH, or else with now.
set(ENV{SOURCE_DATE_EPOCH} ${epoch})
execute_process(
  COMMAND ${strip} -o ${stage}/${folder}/temperature-calculator.exe ${program}
  COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD ${stage}/${folder}/temperature-calculator.exe PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
file(COPY ${texts}/README.txt ${texts}/CHANGELOG.txt ${texts}/LICENSE.txt
  DESTINATION ${stage}/${folder}
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

set(names temperature-calculator.exe README.txt CHANGELOG.txt LICENSE.txt)
list(TRANSFORM names PREPEND ${folder}/)
set(ENV{TZ} UTC)
execute_process(COMMAND touch -d @${epoch} ${names}
  WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)

file(REMOVE ${zip_file})
execute_process(COMMAND zip -X -D -q ${zip_file} ${names}
  WORKING_DIRECTORY ${stage} COMMAND_ERROR_IS_FATAL ANY)
