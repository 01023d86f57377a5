# The packages' changelogs, made from CHANGELOG.md so they cannot differ
# from it. CHANGELOG.md has, after any text of its own, one section a
# release, newest first:
#
#   ## 2.0.0 (2026-12-22)
#
#   - An item, whose lines after the first
#     are indented by two blanks.
#
# temperature_write_changelogs(<CHANGELOG.md> <package> <maintainer>
#   <rpm release> <debian out> <rpm out> <newest version variable>)
# writes the changelog of a native Debian package (versions <version>) and
# the body of an RPM %changelog (<version>-<rpm release>), and sets the
# variable to the newest release's version.

# Lines of the changelogs the packages carry stay within 80 columns.
set(changelog_max_line 76)

# Stand for a semicolon and for brackets, which CMake lists treat
# specially, while the text is held in lists.
string(ASCII 31 changelog_semicolon)
string(ASCII 30 changelog_open_bracket)
string(ASCII 29 changelog_close_bracket)

set(changelog_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
set(changelog_weekdays Sun Mon Tue Wed Thu Fri Sat)

# The weekday of a date in the Gregorian calendar (Sakamoto's method).
function(changelog_weekday year month day out)
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR month_index "${month} - 1")
  list(GET offsets ${month_index} offset)
  if(month LESS 3)
    math(EXPR year "${year} - 1")
  endif()
  math(EXPR weekday
    "(${year} + ${year} / 4 - ${year} / 100 + ${year} / 400 + ${offset} + ${day}) % 7")
  list(GET changelog_weekdays ${weekday} name)
  set(${out} ${name} PARENT_SCOPE)
endfunction()

function(changelog_fail file line_number message)
  message(FATAL_ERROR "${file}:${line_number}: ${message}")
endfunction()

# Reads the file into the list releases, one element
# "version|year|month|day" a release, and for release number i the list
# items_<i>, one element an item, its lines joined by "\n". Semicolons and
# brackets are held as changelog_semicolon and changelog_*_bracket.
macro(changelog_parse file)
  file(READ "${file}" text)
  string(REPLACE ";" "${changelog_semicolon}" text "${text}")
  string(REPLACE "[" "${changelog_open_bracket}" text "${text}")
  string(REPLACE "]" "${changelog_close_bracket}" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(releases "")
  set(release -1)
  set(item "")
  set(line_number 0)
  foreach(line IN LISTS lines)
    math(EXPR line_number "${line_number} + 1")
    string(LENGTH "${line}" length)
    if(length GREATER changelog_max_line)
      changelog_fail("${file}" ${line_number}
        "longer than ${changelog_max_line} characters")
    endif()
    if(line MATCHES "^## ([0-9]+(\\.[0-9]+)*) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
      changelog_end_item()
      math(EXPR release "${release} + 1")
      list(APPEND releases
        "${CMAKE_MATCH_1}|${CMAKE_MATCH_3}|${CMAKE_MATCH_4}|${CMAKE_MATCH_5}")
      set(items_${release} "")
    elseif(line MATCHES "^##")
      changelog_fail("${file}" ${line_number}
        "a release heading is '## <version> (<year>-<month>-<day>)'")
    elseif(release LESS 0)
      # Text before the first release is about the file itself.
    elseif(line MATCHES "^- ([^ ].*)$")
      changelog_end_item()
      set(item "${CMAKE_MATCH_1}")
    elseif(line MATCHES "^  ([^ ].*)$" AND NOT item STREQUAL "")
      string(APPEND item "\n${CMAKE_MATCH_1}")
    elseif(line STREQUAL "")
      changelog_end_item()
    else()
      changelog_fail("${file}" ${line_number}
        "a release holds only '- ' items, continued on lines indented by two blanks")
    endif()
  endforeach()
  changelog_end_item()
  if(releases STREQUAL "")
    message(FATAL_ERROR "${file}: no release heading '## <version> (<year>-<month>-<day>)'")
  endif()
endmacro()

macro(changelog_end_item)
  if(NOT item STREQUAL "")
    list(APPEND items_${release} "${item}")
    set(item "")
  endif()
endmacro()

# Prefixes the first line of an item with first, the others with rest.
function(changelog_indent item first rest out)
  string(REPLACE "\n" "\n${rest}" item "${item}")
  set(${out} "${first}${item}\n" PARENT_SCOPE)
endfunction()

function(temperature_write_changelogs file package maintainer rpm_release
    debian_out rpm_out newest_version_out)
  changelog_parse("${file}")
  set(debian "")
  set(rpm "")
  set(index 0)
  foreach(release IN LISTS releases)
    string(REPLACE "|" ";" fields "${release}")
    list(GET fields 0 version)
    list(GET fields 1 year)
    list(GET fields 2 month)
    list(GET fields 3 day)
    if(month LESS 1 OR month GREATER 12 OR day LESS 1 OR day GREATER 31)
      message(FATAL_ERROR "${file}: release ${version} has no valid date")
    endif()
    if("${items_${index}}" STREQUAL "")
      message(FATAL_ERROR "${file}: release ${version} lists no change")
    endif()
    # Both formats list the newest release first.
    set(date "${year}${month}${day}")
    if(index GREATER 0 AND date GREATER previous_date)
      message(FATAL_ERROR "${file}: release ${version} is later than the one above it")
    endif()
    set(previous_date "${date}")
    changelog_weekday(${year} ${month} ${day} weekday)
    math(EXPR month_index "${month} - 1")
    list(GET changelog_months ${month_index} month_name)

    if(NOT debian STREQUAL "")
      string(APPEND debian "\n")
    endif()
    string(APPEND debian "${package} (${version}) unstable; urgency=medium\n\n")
    if(NOT rpm STREQUAL "")
      string(APPEND rpm "\n")
    endif()
    string(APPEND rpm "* ${weekday} ${month_name} ${day} ${year} ${maintainer} - ${version}-${rpm_release}\n")
    foreach(item IN LISTS items_${index})
      changelog_indent("${item}" "  * " "    " debian_item)
      string(APPEND debian "${debian_item}")
      # rpm expands macros in its changelog; %% is a plain %.
      string(REPLACE "%" "%%" item "${item}")
      changelog_indent("${item}" "- " "  " rpm_item)
      string(APPEND rpm "${rpm_item}")
    endforeach()
    string(APPEND debian
      "\n -- ${maintainer}  ${weekday}, ${day} ${month_name} ${year} 00:00:00 +0000\n")
    if(index EQUAL 0)
      set(${newest_version_out} ${version} PARENT_SCOPE)
    endif()
    math(EXPR index "${index} + 1")
  endforeach()
  foreach(text IN ITEMS debian rpm)
    string(REPLACE "${changelog_semicolon}" ";" ${text} "${${text}}")
    string(REPLACE "${changelog_open_bracket}" "[" ${text} "${${text}}")
    string(REPLACE "${changelog_close_bracket}" "]" ${text} "${${text}}")
  endforeach()
  file(WRITE "${debian_out}" "${debian}")
  file(WRITE "${rpm_out}" "${rpm}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${file}")
endfunction()
