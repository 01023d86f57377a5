# The Windows build: the program's version resource, its zip and, in a cross
# build, its tests under Wine.
#
#   cmake --workflow --preset windows   build/windows/temperature-calculator-<version>-win64.zip
#   cmake --build build/windows --target windows_zip

# The program starts at wmain, which gets the arguments as typed, in UTF-16.
target_link_options(temperature-calculator PRIVATE -municode)

# MinGW's windres compiles the version resource into the program.
enable_language(RC)
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE copyright REGEX "^Copyright " LIMIT_COUNT 1)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/temperature-calculator.rc.in
  temperature-calculator.rc @ONLY)
target_sources(temperature-calculator PRIVATE
  ${PROJECT_BINARY_DIR}/temperature-calculator.rc)

# The zip's text files, with CR LF line ends, so that any Notepad reads them
# right and opens them with a double click. configure_file converts line
# ends only when it substitutes, so CHANGELOG.txt.in and LICENSE go through
# it too; they hold no @NAME@ for it to replace.
set(zip_texts ${PROJECT_BINARY_DIR}/windows-zip-texts)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/README.txt.in
  ${zip_texts}/README.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/packaging/windows/CHANGELOG.txt.in
  ${zip_texts}/CHANGELOG.txt @ONLY NEWLINE_STYLE CRLF)
configure_file(${PROJECT_SOURCE_DIR}/LICENSE
  ${zip_texts}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)

# CHANGELOG.txt, written for Windows users apart from CHANGELOG.md, must
# describe the release that CHANGELOG.md's newest entry names.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md newest_release LIMIT_COUNT 1
  REGEX "^## [0-9.]+ \\([0-9-]+\\)$")
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/windows/CHANGELOG.txt.in
  newest_windows_release LIMIT_COUNT 1 REGEX "^[0-9.]+ \\([0-9-]+\\)$")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/CHANGELOG.md)
if(NOT "## ${newest_windows_release}" STREQUAL "${newest_release}")
  message(FATAL_ERROR "packaging/windows/CHANGELOG.txt.in's newest release, "
    "'${newest_windows_release}', is not CHANGELOG.md's: '${newest_release}'")
endif()

set(windows_zip_folder ${PROJECT_NAME}-${PROJECT_VERSION}-win64)
set(windows_zip ${PROJECT_BINARY_DIR}/${windows_zip_folder}.zip)
add_custom_command(OUTPUT ${windows_zip}
  COMMAND ${CMAKE_COMMAND}
    -Dprogram=$<TARGET_FILE:temperature-calculator>
    -Dtexts=${zip_texts}
    -Dchangelog=${PROJECT_SOURCE_DIR}/CHANGELOG.md
    -Dstrip=${CMAKE_STRIP}
    -Dfolder=${windows_zip_folder}
    -Dzip_file=${windows_zip}
    -P ${CMAKE_CURRENT_LIST_DIR}/windows_zip.cmake
  DEPENDS temperature-calculator
    ${zip_texts}/README.txt ${zip_texts}/CHANGELOG.txt ${zip_texts}/LICENSE.txt
    ${CMAKE_CURRENT_LIST_DIR}/windows_zip.cmake
  COMMENT "Zipping the program, README.txt, CHANGELOG.txt and LICENSE.txt"
  VERBATIM)
add_custom_target(windows_zip DEPENDS ${windows_zip})

if(NOT TEMPERATURE_TESTS)
  return()
endif()

# The dialogue as a console shows it, run as a process: CR LF line ends and
# Ctrl-Z ending the input.
# The script splits run_with as a shell would, so each word is quoted: the
# Wine prefix's path may hold blanks.
set(run_with "")
foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
  string(APPEND run_with " \"${word}\"")
endforeach()
add_test(NAME windows_console_sessions
  COMMAND ${CMAKE_COMMAND}
    -Dprogram=$<TARGET_FILE:temperature-calculator>
    -Drun_with=${run_with}
    -P ${PROJECT_SOURCE_DIR}/tests/windows_sessions.cmake)

# README.txt shows a session as the console does, the readings typed in:
# it must be the example session. It and CHANGELOG.txt point to nothing
# that the zip does not hold.
add_test(NAME windows_readme_session
  COMMAND ${CMAKE_COMMAND} -Dreadme=${zip_texts}/README.txt
    -Dchangelog=${zip_texts}/CHANGELOG.txt
    -P ${PROJECT_SOURCE_DIR}/tests/windows_readme_test.cmake)

if(NOT DEFINED wine_env)
  return()
endif()

# Under Wine (wine_env comes from cmake/x86_64-w64-mingw32.cmake). The build
# makes the prefix, which takes seconds, then stops Wine again, so that no
# test, nor GoogleTest listing the tests, has to wait for it.
set(wine_prefix_registry ${PROJECT_BINARY_DIR}/wine/system.reg)
add_custom_command(OUTPUT ${wine_prefix_registry}
  COMMAND ${wine_env} wineboot --init
  COMMAND ${wine_env} wineserver --kill
  COMMENT "Making the Wine prefix for the tests in ${PROJECT_BINARY_DIR}/wine"
  VERBATIM)
add_custom_target(wine_prefix ALL DEPENDS ${wine_prefix_registry})

# Every test that runs Wine needs the fixture wine. Its setup starts one
# wineserver, and Wine's services, for all the tests; left to itself each
# test would start them and wait seconds for them to go, as they hold its
# output open. Its cleanup stops them all, whether the tests passed or not;
# should ctest be stopped first, they end a minute after the last test.
add_test(NAME wine_start
  COMMAND ${wine_env} sh -c "{ wineserver --kill; wineserver --persistent=60 && wine wineboot; } </dev/null >/dev/null 2>&1")
add_test(NAME wine_stop
  COMMAND ${wine_env} sh -c "wineserver --kill 2>/dev/null || true")
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)
set_tests_properties(windows_console_sessions PROPERTIES FIXTURES_REQUIRED wine)

# The program at a console in a terminal (tmux), where Wine gives it a
# console alone or shared with cmd, as Explorer or a Command Prompt would:
# what its screen shows.
add_test(NAME windows_console_screens
  COMMAND ${wine_env} ${PROJECT_SOURCE_DIR}/tests/windows_console_test.sh
    $<TARGET_FILE:temperature-calculator> ${CMAKE_CURRENT_BINARY_DIR}/windows_console)
set_tests_properties(windows_console_screens PROPERTIES
  FIXTURES_REQUIRED wine TIMEOUT 600)
