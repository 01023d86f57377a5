# The Windows build: its zip and, in a cross build, its tests under Wine.
#
#   cmake --workflow --preset windows   build/windows/temperature-calculator-<version>-win64.zip
#   cmake --build build/windows --target windows_zip

set(windows_zip ${PROJECT_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}-win64.zip)
add_custom_command(OUTPUT ${windows_zip}
  COMMAND ${CMAKE_COMMAND}
    -Dprogram=$<TARGET_FILE:temperature-calculator>
    -Dsource_dir=${PROJECT_SOURCE_DIR}
    -Dstrip=${CMAKE_STRIP}
    -Dzip_file=${windows_zip}
    -P ${CMAKE_CURRENT_LIST_DIR}/windows_zip.cmake
  DEPENDS temperature-calculator
    ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
    ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    ${CMAKE_CURRENT_LIST_DIR}/windows_zip.cmake
  COMMENT "Zipping the program, README.txt and LICENSE.txt"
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
# The tests GoogleTest lists when ctest starts get the fixture from
# windows_wine_tests.cmake.
add_test(NAME wine_start
  COMMAND ${wine_env} sh -c "{ wineserver --kill; wineserver --persistent=60 && wine wineboot; } </dev/null >/dev/null 2>&1")
add_test(NAME wine_stop
  COMMAND ${wine_env} sh -c "wineserver --kill 2>/dev/null || true")
set_tests_properties(wine_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 120)
set_tests_properties(wine_stop PROPERTIES FIXTURES_CLEANUP wine)
set_tests_properties(windows_console_sessions PROPERTIES FIXTURES_REQUIRED wine)
set_property(DIRECTORY tests APPEND PROPERTY TEST_INCLUDE_FILES
  ${CMAKE_CURRENT_LIST_DIR}/windows_wine_tests.cmake)
