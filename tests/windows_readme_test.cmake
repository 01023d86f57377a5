# The session in the Windows zip's README.txt, as a console shows it, must be
# the example session: with each number typed after a prompt taken out, with
# the line end its Enter gave, the rest is the example session's output, and
# the numbers are its input. Neither it nor CHANGELOG.txt may point to
# what a person holding the zip cannot find there: a file of the source
# code, the release archive, the web page, or an address.
#
#   cmake -Dreadme=<README.txt> -Dchangelog=<CHANGELOG.txt>
#         -P windows_readme_test.cmake

file(READ ${readme} text)
string(REPLACE "\r\n" "\n" text "${text}")
file(READ ${CMAKE_CURRENT_LIST_DIR}/example_session.in expected_input)
file(READ ${CMAKE_CURRENT_LIST_DIR}/example_session.out expected_output)

string(FIND "${text}" "---===" begin)
string(FIND "${text}" "\nGoodbye!\n" end)
if(begin EQUAL -1 OR end LESS begin)
  message(FATAL_ERROR "${readme} shows no session from the banner to \"Goodbye!\"")
endif()
math(EXPR length "${end} + 10 - ${begin}")
string(SUBSTRING "${text}" ${begin} ${length} session)

set(typed_number ": (-?[0-9]+)\n")
string(REGEX MATCHALL "${typed_number}" typed "${session}")
string(REGEX REPLACE "${typed_number}" "\\1\n" input "${typed}")
string(REPLACE ";" "" input "${input}")
string(REGEX REPLACE "${typed_number}" ": " output "${session}")

if(NOT input STREQUAL expected_input)
  message(SEND_ERROR "${readme}'s session types:\n${input}\nnot the example session's input:\n${expected_input}")
endif()
if(NOT output STREQUAL expected_output)
  message(SEND_ERROR "${readme}'s session, without what is typed, is:\n${output}\nnot the example session's output:\n${expected_output}")
endif()

foreach(zip_text IN ITEMS ${readme} ${changelog})
  file(READ ${zip_text} words)
  string(REGEX MATCHALL "[A-Za-z0-9_.-]+\\.(md|tar|gz|html?|js|cpp)|[a-z]+://|www\\.|web page"
    outside "${words}")
  if(outside)
    message(SEND_ERROR "${zip_text} points to what the zip does not hold: ${outside}")
  endif()
endforeach()
