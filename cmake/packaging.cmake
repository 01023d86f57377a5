# Install rules and the Debian package.
#
#   cmake --install <build> [--prefix <dir>]   bin/ and share/man/man1/
#   cd <build> && cpack -G DEB                 temperature-calculator_<version>_<arch>.deb

include(GNUInstallDirs)

install(TARGETS temperature-calculator
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Installed as it is, so the installed page is the one in docs/; the Debian
# package gzips its copy, as Debian ships manual pages (see below).
install(FILES ${PROJECT_SOURCE_DIR}/docs/temperature-calculator.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME temperature-calculator)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "temperature-calculator developers")
set(CPACK_PACKAGE_CONTACT
  "temperature-calculator developers <temperature-calculator@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "console dialogue that averages daily high and low temperatures")
set(CPACK_PACKAGE_DESCRIPTION
  "temperature-calculator asks for a number of days, from 3 to 10, and for
the high and low temperature of each day, prints them as a table, and
then tells the average temperature over the first days, as many as it
is asked for, until a negative number ends it. It reads numbers one by
one from standard input only, so a session can be typed at a terminal
or come from a file or a pipe.")
set(CPACK_STRIP_FILES ON)
# Directories made while staging the package get these whatever the umask.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from dpkg-shlibdeps (package dpkg-dev), run on the binary.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

# CPack runs this once it has staged the files and before it makes the
# package from them: Debian ships manual pages gzipped.
set(gzip_man_page ${PROJECT_BINARY_DIR}/cpack_gzip_man_page.cmake)
file(CONFIGURE OUTPUT ${gzip_man_page} @ONLY CONTENT [==[
set(page "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/@CMAKE_INSTALL_MANDIR@/man1/temperature-calculator.1")
if(NOT EXISTS "${page}")
  message(FATAL_ERROR "no manual page staged at ${page}")
endif()
# -n leaves the name and time out, so the same page gives the same bytes.
execute_process(COMMAND gzip -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
]==])
set(CPACK_PRE_BUILD_SCRIPTS ${gzip_man_page})

include(CPack)

if(TEMPERATURE_TESTS)
  add_test(NAME install_and_debian_package
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/install_test.sh
            ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
  set_tests_properties(install_and_debian_package PROPERTIES
    ENVIRONMENT "CMAKE=${CMAKE_COMMAND};CPACK=${CMAKE_CPACK_COMMAND}")
endif()
