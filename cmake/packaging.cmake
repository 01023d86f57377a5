# Install rules and the Debian and RPM packages.
#
#   cmake --install <build> [--prefix <dir>]   bin/ and share/man/man1/
#   cd <build> && cpack -G DEB                 temperature-calculator_<version>_<arch>.deb
#   cd <build> && cpack -G RPM                 temperature-calculator-<version>-1.<arch>.rpm
#   cmake --workflow --preset package          both, in build/release
#
# The packages are reproducible: their timestamps are SOURCE_DATE_EPOCH,
# by default the time of the last commit (cmake/cpack_project_config.cmake).

include(GNUInstallDirs)
include(${CMAKE_CURRENT_LIST_DIR}/changelog.cmake)
find_package(Git)

install(TARGETS temperature-calculator
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Installed as it is, so the installed page is the one in docs/; the
# packages compress their copy, as Debian and RPM ship manual pages.
install(FILES ${PROJECT_SOURCE_DIR}/docs/temperature-calculator.1
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(TEMPERATURE_MAINTAINER
  "temperature-calculator authors <temperature-calculator@example.org>"
  CACHE STRING
  "Who builds the packages, as 'Name <address>': the Debian Maintainer, the RPM Packager, the changelogs' signature")
if(NOT TEMPERATURE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR
    "TEMPERATURE_MAINTAINER is '${TEMPERATURE_MAINTAINER}', not 'Name <address>'")
endif()

# The Debian package is native: its version is the program's, and its
# changelog is changelog.gz. An RPM has a release number as well.
set(rpm_release 1)
set(packaging_dir ${PROJECT_BINARY_DIR}/packaging)

temperature_write_changelogs(${PROJECT_SOURCE_DIR}/CHANGELOG.md
  ${PROJECT_NAME} "${TEMPERATURE_MAINTAINER}" ${rpm_release}
  ${packaging_dir}/changelog.debian ${packaging_dir}/changelog.rpm
  changelog_version)
if(NOT changelog_version STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "CHANGELOG.md's newest release is ${changelog_version}, "
    "but the project's version is ${PROJECT_VERSION}")
endif()

# Debian's machine-readable copyright file, made from LICENSE: its
# copyright line, then the licence text as the License field's body.
function(write_debian_copyright license template out)
  file(READ "${license}" text)
  if(NOT text MATCHES "\nCopyright \\(c\\) ([^\n]+)\n\n(.+)$")
    message(FATAL_ERROR "${license} has no 'Copyright (c) ...' line and text after it")
  endif()
  set(license_holders "${CMAKE_MATCH_1}")
  string(STRIP "${CMAKE_MATCH_2}" body)
  string(REGEX REPLACE "\n\n" "\n.\n" body "${body}")
  string(REPLACE "\n" "\n " license_text " ${body}")
  configure_file("${template}" "${out}" @ONLY)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${license}")
endfunction()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the temperature-calculator authors")
set(CPACK_PACKAGE_CONTACT "${TEMPERATURE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "console dialogue that averages daily high and low temperatures")
set(CPACK_PACKAGE_DESCRIPTION
  "temperature-calculator asks for a number of days, from 3 to 10, and for
the high and low temperature of each day, prints them as a table, and
then tells the average temperature over the first days, as many as it
is asked for, until a negative number ends it. It reads numbers one by
one from standard input only, so a session can be typed at a terminal
or come from a file or a pipe.")
# Folders that install() makes while staging get these whatever the umask;
# cmake/cpack_pre_build.cmake sets those CPack makes itself.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE
  GROUP_READ GROUP_EXECUTE
  WORLD_READ WORLD_EXECUTE)

# The staged tree is finished by cmake/cpack_pre_build.cmake, which strips
# the program itself, so CPack's own strip (which keeps .comment) is off.
write_debian_copyright(${PROJECT_SOURCE_DIR}/LICENSE
  ${CMAKE_CURRENT_LIST_DIR}/copyright.in ${packaging_dir}/copyright)
set(CPACK_STRIP_FILES OFF)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack_pre_build.cmake)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_project_config.cmake)
# Read by those two scripts.
set(CPACK_TEMPERATURE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_TEMPERATURE_PACKAGING_DIR ${packaging_dir})
set(CPACK_TEMPERATURE_GIT "${GIT_EXECUTABLE}")
set(CPACK_TEMPERATURE_STRIP "${CMAKE_STRIP}")
set(CPACK_TEMPERATURE_BINDIR ${CMAKE_INSTALL_BINDIR})
set(CPACK_TEMPERATURE_MANDIR ${CMAKE_INSTALL_MANDIR})
set(CPACK_TEMPERATURE_DATAROOTDIR ${CMAKE_INSTALL_DATAROOTDIR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TEMPERATURE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends comes from dpkg-shlibdeps (package dpkg-dev), run on the binary.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_RPM_PACKAGE_RELEASE ${rpm_release})
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# Its files are where the system looks for them, under /usr.
set(CPACK_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_GROUP "Applications/Productivity")
set(CPACK_RPM_PACKAGE_SUMMARY
  "Console dialogue that averages daily high and low temperatures")
set(CPACK_RPM_CHANGELOG_FILE ${packaging_dir}/changelog.rpm)
set(CPACK_RPM_USER_FILELIST
  "%license /usr/${CMAKE_INSTALL_DATAROOTDIR}/licenses/${PROJECT_NAME}/LICENSE")
# Folders the system owns, which the package must not claim.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
  /usr/share/man /usr/share/man/man1 /usr/share/licenses)
# The Packager tag; rpmbuild's timestamps and build host from here, not
# from the clock and the machine; and no /usr/lib/.build-id links, which
# serve debuginfo packages, and there is none.
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${TEMPERATURE_MAINTAINER}
%define _buildhost reproducible
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _build_id_links none")

include(CPack)

# The test runs the installed program and dpkg, so not on Windows.
if(TEMPERATURE_TESTS AND NOT WIN32)
  add_test(NAME install_and_debian_package
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/install_test.sh
            ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
  set_tests_properties(install_and_debian_package PROPERTIES
    ENVIRONMENT "CMAKE=${CMAKE_COMMAND};CPACK=${CMAKE_CPACK_COMMAND}")
endif()
