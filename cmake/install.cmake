# Install rules, the test of them, and the test that the manual page renders.
#
#   cmake --install <build> [--prefix <dir>]   bin/ and share/man/man1/
#
# The distributions' packages are made from the release archive by their own
# tools: debian/ (not in the archive) and packaging/rpm/temperature-calculator.spec.

include(GNUInstallDirs)

install(TARGETS temperature-calculator
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Installed as it is, so the installed page is the one in docs/; packaging
# tools compress it as their systems ship manual pages.
install(FILES ${PROJECT_SOURCE_DIR}/docs/temperature-calculator.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The install test runs the installed program, and both run in a POSIX
# shell: not on Windows.
if(TEMPERATURE_TESTS AND NOT WIN32)
  add_test(NAME install
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/install_test.sh
            ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
  set_tests_properties(install PROPERTIES ENVIRONMENT "CMAKE=${CMAKE_COMMAND}")
  # Skipped, saying so, where man is not installed.
  add_test(NAME man_page
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/man_page_test.sh
            ${PROJECT_SOURCE_DIR}/docs/temperature-calculator.1)
  set_tests_properties(man_page PROPERTIES SKIP_RETURN_CODE 77)
endif()
