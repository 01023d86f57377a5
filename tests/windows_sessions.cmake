# The Windows program run as a process (under Wine in a cross build), as a
# console shows it: every line it writes ends CR LF, lines typed with CR LF
# read as elsewhere, and Ctrl-Z then Enter ends the input. A file given as
# input to two runs in turn holds a session for each, unless a Ctrl-Z ends
# it for both. A message names an argument in UTF-8, as typed.
#
#   cmake -Dprogram=<temperature-calculator.exe> [-Drun_with=<emulator command>]
#         -P windows_sessions.cmake
#
# The expected output is written with plain line ends; every one of them must
# come out as CR LF.

string(ASCII 26 ctrl_z)
separate_arguments(run_with UNIX_COMMAND "${run_with}")

# The example session, as the other platforms' tests have it.
file(READ ${CMAKE_CURRENT_LIST_DIR}/example_session.in example_input)
file(READ ${CMAKE_CURRENT_LIST_DIR}/example_session.out example_output)
string(REPLACE "\n" "\r\n" example_input_crlf "${example_input}")

set(ended_at_day_2_low [=[
---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Day 1 - High: Day 1 - Low: Day 2 - High: Day 2 - Low: 
Goodbye!
]=])

# The bytes of a file as text, each CR shown as <CR> and each other byte a
# terminal would not show as <hex>. (file(READ) would drop the CRs.)
function(read_visible file out)
  file(READ ${file} hex HEX)
  string(LENGTH "${hex}" length)
  set(text "")
  set(i 0)
  while(i LESS length)
    string(SUBSTRING "${hex}" ${i} 2 byte)
    math(EXPR code "0x${byte}")
    if(code EQUAL 13)
      string(APPEND text "<CR>")
    elseif(code EQUAL 10 OR (code GREATER_EQUAL 32 AND code LESS 127))
      string(ASCII ${code} char)
      string(APPEND text "${char}")
    else()
      string(APPEND text "<${byte}>")
    endif()
    math(EXPR i "${i} + 2")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# Each session's input, output and errors, in files named after it.
set(sessions_dir ${CMAKE_CURRENT_BINARY_DIR}/windows_sessions)

# Runs the program, or the COMMAND given, in the WORKING_DIRECTORY given or
# here, on the input, and checks what it writes, and that it exits with the
# STATUS given (or 0) and writes the ERRORS given (or nothing) to standard
# error, byte for byte, its lines ended CR LF; with INPUT_AFTER, that the
# input file then holds that text. With SHELL, a Unix shell runs the script
# given instead of the COMMAND, its $1 the input file and the rest the
# program as run here, so that it can open the input file as it needs.
# A start of Wine that never reached the program is made again
# (windows_start.sh).
function(check_session name input expected)
  cmake_parse_arguments(PARSE_ARGV 3 session ""
    "WORKING_DIRECTORY;STATUS;ERRORS;INPUT_AFTER;SHELL" COMMAND)
  if(NOT session_COMMAND)
    set(session_COMMAND ${program})
  endif()
  if(NOT session_WORKING_DIRECTORY)
    set(session_WORKING_DIRECTORY .)
  endif()
  if(NOT DEFINED session_STATUS)
    set(session_STATUS 0)
  endif()
  set(input_file ${sessions_dir}/${name}.in)
  set(output_file ${sessions_dir}/${name}.out)
  set(errors_file ${sessions_dir}/${name}.err)
  file(WRITE ${input_file} "${input}")
  if(session_SHELL)
    set(command sh -c "${session_SHELL}" sh ${input_file} ${run_with} ${program})
  else()
    set(command ${run_with} ${session_COMMAND})
  endif()
  # Into files, as OUTPUT_VARIABLE would turn each CR LF into LF. A run that
  # reads the same bytes again and again is stopped. The COMMAND comes last,
  # as a '[' in an argument would join what follows it into one with it; and
  # no argument holds a ';', which would cut it in two.
  execute_process(WORKING_DIRECTORY ${session_WORKING_DIRECTORY} TIMEOUT 90
    RESULT_VARIABLE status
    COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/windows_start.sh
      ${input_file} ${output_file} ${errors_file} ${command})
  read_visible(${output_file} output)
  string(REPLACE "\n" "<CR>\n" expected "${expected}")
  file(READ ${errors_file} errors_hex HEX)
  string(REPLACE "\n" "\r\n" expected_errors "${session_ERRORS}")
  string(HEX "${expected_errors}" expected_errors_hex)
  set(input_as_expected TRUE)
  if(DEFINED session_INPUT_AFTER)
    file(READ ${input_file} input_hex HEX)
    string(HEX "${session_INPUT_AFTER}" expected_input_hex)
    if(NOT input_hex STREQUAL expected_input_hex)
      set(input_as_expected FALSE)
    endif()
  endif()
  if(status STREQUAL session_STATUS AND errors_hex STREQUAL expected_errors_hex
     AND output STREQUAL expected AND input_as_expected)
    message(STATUS "${name}: as expected")
  else()
    read_visible(${errors_file} errors)
    message("${name}: exit status ${status}, standard error:\n${errors}\n"
      "expected:\n${expected}\nbut the program wrote:\n${output}")
    if(NOT input_as_expected)
      # A file the program fed on its own output is too long to show.
      file(SIZE ${input_file} size)
      set(input_after "${size} bytes")
      if(size LESS 4096)
        read_visible(${input_file} input_after)
      endif()
      file(WRITE ${input_file}.expected "${session_INPUT_AFTER}")
      read_visible(${input_file}.expected expected_input)
      message("Its input file should hold:\n${expected_input}\n"
        "but holds:\n${input_after}")
    endif()
    message(SEND_ERROR "${name}: not the session expected")
  endif()
endfunction()

check_session(example_session "${example_input}" "${example_output}")
check_session(lines_typed_with_cr_lf "${example_input_crlf}" "${example_output}")
# Were Ctrl-Z read as text, the Low would be asked again and -5 answer it.
check_session(ctrl_z_ends_the_readings
  "3\r\n6\r\n-3\r\n7\r\n${ctrl_z}\r\n-5\r\n" "${ended_at_day_2_low}")
# Were Ctrl-Z read as text, it would be an invalid entry, and -1 would end.
check_session(ctrl_z_ends_the_queries
  "3\r\n6\r\n-3\r\n7\r\n-5\r\n9\r\n-4\r\n2\r\n${ctrl_z}\r\n-1\r\n"
  "${example_output}")

# Each run must leave the file just after the last character it used, or
# the second would find the rest gone. cmd runs both from the program's
# folder, as it takes a path beginning with a slash for an option.
get_filename_component(program_dir ${program} ABSOLUTE)
get_filename_component(program_dir ${program_dir} DIRECTORY)
get_filename_component(program_name ${program} NAME)
check_session(two_sessions_in_one_file
  "${example_input_crlf}${example_input_crlf}"
  "${example_output}${example_output}"
  WORKING_DIRECTORY ${program_dir}
  COMMAND cmd /c "${program_name} & ${program_name}")

# A Ctrl-Z ends the file for every run that reads it: the second run finds
# it too, and not the session after it. The session lies beyond the first
# run's read of 16,384 bytes, and beyond where a seek forward by as much as
# the read should give back would land: twice as far in.
string(REPEAT " " 50000 blanks)
set(ended_at_once [=[
---=== VOK Temperature Calculator V2.0 ===---
Please enter the number of days, between 3 and 10, inclusive: 
Goodbye!
]=])
check_session(ctrl_z_ends_the_file_for_the_next_run
  "3\r\n6\r\n-3\r\n7\r\n${ctrl_z}${blanks}${example_input_crlf}"
  "${ended_at_day_2_low}${ended_at_once}"
  WORKING_DIRECTORY ${program_dir}
  COMMAND cmd /c "${program_name} & ${program_name}")

# The options answer without reading the input, which the run after them
# then has whole; what the program does not take is refused.
set(help_text [=[
Usage: temperature-calculator [OPTION]
Ask for the high and low temperatures of 3 to 10 days, show them as a table,
then tell the average temperature of days 1 to K for each K asked, until a
negative number. The numbers are read from standard input and the dialogue
is written to standard output.

  /?, --help     display this help and exit
      --version  output version information and exit

Exit status is 0 when the dialogue has ended; 1 if standard input or output
failed, or if standard output is the very file standard input reads ("input
file is output file"); 2 for an unknown option, an option given a value, or
an argument.

Full documentation: README.txt, beside the program.
]=])
check_session(help_then_a_session "${example_input_crlf}"
  "${help_text}${example_output}"
  WORKING_DIRECTORY ${program_dir}
  COMMAND cmd /c "${program_name} --help & ${program_name}")
# The line after a complaint points to the help as Windows' own commands
# spell it.
set(try_help "Try 'temperature-calculator /?' for more information.\n")
check_session(an_argument_is_refused "${example_input_crlf}" ""
  STATUS 2
  ERRORS "temperature-calculator: extra operand 'readings.txt'\n${try_help}"
  COMMAND ${program} readings.txt)
check_session(slash_question_mark_is_help "${example_input_crlf}" "${help_text}"
  COMMAND ${program} /?)
check_session(an_abbreviation_takes_no_value "${example_input_crlf}" ""
  STATUS 2
  ERRORS "temperature-calculator: option '--help' doesn't allow an argument\n${try_help}"
  COMMAND ${program} --he=all)
# The escape sequence would turn the terminal's text bold.
string(ASCII 27 escape)
check_session(an_argument_is_quoted_whole "${example_input_crlf}" ""
  STATUS 2
  ERRORS "temperature-calculator: extra operand ''$'\\033''[1mX'\n${try_help}"
  COMMAND ${program} "${escape}[1mX")
# An argument outside the ANSI code page is named as typed, in UTF-8, where
# standard error is a file.
check_session(an_argument_is_named_in_utf_8 "" ""
  STATUS 2
  ERRORS "temperature-calculator: extra operand 'café'\n${try_help}"
  COMMAND ${program} -- café)
check_session(an_argument_outside_the_code_page_is_named_in_utf_8 "" ""
  STATUS 2
  ERRORS "temperature-calculator: extra operand '日本'\n${try_help}"
  COMMAND ${program} 日本)

# Standard output the very handle that reads the file (Wine's cmd will not
# open a file for output that it has open for input): refused, and the file
# left as it was. cmd runs in the sessions' folder, as it takes a path
# beginning with a slash for an option.
set(refused_as_the_input "temperature-calculator: input file is output file\n")
file(RELATIVE_PATH program_from_sessions ${sessions_dir} ${program_dir}/${program_name})
string(REPLACE "/" "\\" program_from_sessions "${program_from_sessions}")
check_session(input_file_is_output_file "${example_input_crlf}" ""
  STATUS 1 ERRORS "${refused_as_the_input}"
  INPUT_AFTER "${example_input_crlf}"
  WORKING_DIRECTORY ${sessions_dir}
  COMMAND cmd /c "${program_from_sessions} < input_file_is_output_file.in 1>&0")

# The same from a Unix shell, which hands Wine its own descriptors: Wine
# cannot tell the file index of the handles it makes of them. Should the
# program read its prompts back after all, the time and file size limits
# stop it (sh counts the size in blocks of 512 bytes).
if(run_with)
  check_session(input_file_is_output_file_from_a_shell "${example_input_crlf}" ""
    STATUS 1 ERRORS "${refused_as_the_input}"
    INPUT_AFTER "${example_input_crlf}"
    SHELL [=[file=$1 && shift && ulimit -f 2048 && exec timeout 60 "$@" < "$file" >> "$file"]=])
  # Read to its end, the file has nothing left that the program could read
  # back: the session ends at once, and is written after the readings.
  string(REPLACE "\n" "\r\n" ended_at_once_crlf "${ended_at_once}")
  check_session(input_file_read_to_its_end_is_output_file "${example_input_crlf}" ""
    INPUT_AFTER "${example_input_crlf}${ended_at_once_crlf}"
    SHELL [=[file=$1 && shift && ulimit -f 2048 && (cat > /dev/null && exec timeout 60 "$@") < "$file" >> "$file"]=])
endif()

# A short option is named by its first character whole, as typed, not by the
# first byte of its UTF-8.
check_session(a_short_option_is_named_by_its_whole_character "" ""
  STATUS 2
  ERRORS "temperature-calculator: invalid option -- 'é'\n${try_help}"
  COMMAND ${program} -é)

# A readings file as Windows PowerShell 5.1's > and Notepad's "UTF-16 LE"
# write it: UTF-16 with a byte-order mark. It holds the example's readings
# twice, for two runs in turn, which cmd gives the same handle: the second
# reads on just after the first run's last character, without the mark. As
# CMake writes no zero byte, the file is kept in tests/, and checked here to
# be just that.
set(utf_16_file ${CMAKE_CURRENT_LIST_DIR}/example_session_twice_utf_16.in)
file(READ ${utf_16_file} utf_16_hex HEX)
string(HEX "${example_input_crlf}${example_input_crlf}" ascii_hex)
string(REGEX REPLACE "(..)" "\\100" expected_utf_16_hex "${ascii_hex}")
if(NOT utf_16_hex STREQUAL "fffe${expected_utf_16_hex}")
  message(SEND_ERROR "${utf_16_file}: not the example's readings twice in UTF-16")
endif()
file(COPY_FILE ${utf_16_file} ${program_dir}/readings-utf-16.txt)
check_session(a_file_in_utf_16_read_by_two_runs "" "${example_output}${example_output}"
  WORKING_DIRECTORY ${program_dir}
  COMMAND cmd /c "cmd /c ${program_name} ^& ${program_name} < readings-utf-16.txt")
file(REMOVE ${program_dir}/readings-utf-16.txt)
