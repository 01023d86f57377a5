# CPack runs this once it has staged the files and before it makes the
# package from them. It finishes the staged tree the way each kind of
# package ships it: the program stripped, the manual page compressed, and
# the licence and changelogs where Debian or RPM expect them.

# Other packages, such as the source archives, are left as CPack makes them.
if(NOT CPACK_GENERATOR MATCHES "^(DEB|RPM)$")
  return()
endif()

set(staged "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docs_out "${CPACK_TEMPERATURE_PACKAGING_DIR}")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command}: ${status} ${error}")
  endif()
endfunction()

function(require_staged path)
  if(NOT EXISTS "${path}")
    message(FATAL_ERROR "nothing staged at ${path}")
  endif()
endfunction()

# As Debian strips programs: no symbols, and no .comment (the compiler's
# version) or .note, which only make the package differ between builders.
function(strip_program path)
  require_staged("${path}")
  run("${CPACK_TEMPERATURE_STRIP}" --remove-section=.comment
      --remove-section=.note "${path}")
endfunction()

# Compresses a file into another, readable by all, with gzip -9n or
# bzip2 -9. Neither stores a name or a time, so the same file gives the
# same bytes.
function(compress_to compressor source destination)
  get_filename_component(folder "${destination}" DIRECTORY)
  file(MAKE_DIRECTORY "${folder}")
  if(compressor STREQUAL "gzip")
    set(command gzip -9nc)
  else()
    set(command bzip2 -9c)
  endif()
  execute_process(COMMAND ${command} "${source}" OUTPUT_FILE "${destination}"
    RESULT_VARIABLE status ERROR_VARIABLE error)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${command}")
    message(FATAL_ERROR "${command} ${source}: ${status} ${error}")
  endif()
  file(CHMOD "${destination}" FILE_PERMISSIONS
    OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

# Copies a file into the staged tree, readable by all.
function(stage_file source destination_folder)
  file(MAKE_DIRECTORY "${destination_folder}")
  file(COPY "${source}" DESTINATION "${destination_folder}"
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
endfunction()

strip_program("${staged}/${CPACK_TEMPERATURE_BINDIR}/${CPACK_PACKAGE_NAME}")

set(page "${staged}/${CPACK_TEMPERATURE_MANDIR}/man1/${CPACK_PACKAGE_NAME}.1")
require_staged("${page}")
set(doc "${staged}/${CPACK_TEMPERATURE_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME}")
if(CPACK_GENERATOR STREQUAL "DEB")
  # The .deb's parts from the last run: CPack would write into them again
  # and so keep their modes, which its archive stores, from the umask then.
  foreach(part debian-binary control md5sums control.tar.gz data.tar.gz)
    file(REMOVE "${CPACK_TEMPORARY_DIRECTORY}/${part}")
  endforeach()
  compress_to(gzip "${page}" "${page}.gz")
  stage_file("${docs_out}/copyright" "${doc}")
  # A native package's changelog, in Debian's format.
  compress_to(gzip "${docs_out}/changelog.debian" "${doc}/changelog.gz")
else()
  # bzip2 is what rpmlint expects of manual pages, and man reads it.
  compress_to(bzip2 "${page}" "${page}.bz2")
  # Listed as %license by CPACK_RPM_USER_FILELIST; the changelog is the
  # package's %changelog.
  stage_file("${CPACK_TEMPERATURE_SOURCE_DIR}/LICENSE"
    "${staged}/${CPACK_TEMPERATURE_DATAROOTDIR}/licenses/${CPACK_PACKAGE_NAME}")
endif()
file(REMOVE "${page}")

# The folders, made by CPack and here, have modes from the umask, which
# must not show in the package. The DEB generator gives every file
# SOURCE_DATE_EPOCH as its time, but rpmbuild only lowers later times to
# it, and the staged files' times depend on when the source was checked
# out: all get the one time here.
file(GLOB_RECURSE staged_entries LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(entry IN LISTS staged_entries)
  if(IS_DIRECTORY "${entry}" AND NOT IS_SYMLINK "${entry}")
    file(CHMOD "${entry}" DIRECTORY_PERMISSIONS
      OWNER_READ OWNER_WRITE OWNER_EXECUTE
      GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  endif()
endforeach()
run(touch -h -d "@$ENV{SOURCE_DATE_EPOCH}" ${staged_entries})
