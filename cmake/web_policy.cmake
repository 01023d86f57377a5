# Puts the hash of the page's one inline script into its Content Security
# Policy, so that the browser runs that script and no other inline script or
# handler. Run after emscripten's link, in place:
#
#   cmake -DPAGE=<page.html> -P cmake/web_policy.cmake
#
# The policy in the page names the script 'sha256-SCRIPT-HASH' until then.
# Stops with an error if the page has not exactly one inline script and one
# such placeholder, so that no page leaves the build with a policy that lets
# its own script be refused, or another one run.
cmake_minimum_required(VERSION 3.25)

if(NOT PAGE)
  message(FATAL_ERROR "web_policy.cmake: set PAGE to the page to rewrite")
endif()
file(READ "${PAGE}" page)

set(open_tag "<script>")
set(close_tag "</script>")
set(placeholder "'sha256-SCRIPT-HASH'")
string(FIND "${page}" "${open_tag}" open)
string(FIND "${page}" "${open_tag}" last_open REVERSE)
string(FIND "${page}" "${close_tag}" close)
string(FIND "${page}" "${placeholder}" slot)
string(FIND "${page}" "${placeholder}" last_slot REVERSE)
if(open LESS 0 OR NOT open EQUAL last_open OR close LESS open)
  message(FATAL_ERROR "${PAGE}: expected exactly one inline <script>")
endif()
if(slot LESS 0 OR NOT slot EQUAL last_slot OR slot GREATER open)
  message(FATAL_ERROR "${PAGE}: expected one ${placeholder} before the script")
endif()

string(LENGTH "${open_tag}" open_length)
math(EXPR body_start "${open} + ${open_length}")
math(EXPR body_length "${close} - ${body_start}")
string(SUBSTRING "${page}" ${body_start} ${body_length} body)
string(SHA256 digest "${body}")

# A policy names a hash in base64, and CMake gives it in hexadecimal: three
# bytes, six hexadecimal digits, make four base64 digits.
set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
set(base64 "")
string(LENGTH "${digest}" digits)
set(at 0)
while(at LESS digits)
  math(EXPR left "${digits} - ${at}")
  if(left GREATER 6)
    set(left 6)
  endif()
  string(SUBSTRING "${digest}" ${at} ${left} group)
  # A short last group is padded with zero bits, and with '=' for each
  # missing byte.
  math(EXPR missing "(6 - ${left}) / 2")
  math(EXPR value "(0x${group}) << (8 * ${missing})")
  math(EXPR emitted "4 - ${missing}")
  foreach(shift 18 12 6 0)
    if(emitted EQUAL 0)
      string(APPEND base64 "=")
      continue()
    endif()
    math(EXPR index "(${value} >> ${shift}) & 63")
    string(SUBSTRING "${alphabet}" ${index} 1 digit)
    string(APPEND base64 "${digit}")
    math(EXPR emitted "${emitted} - 1")
  endforeach()
  math(EXPR at "${at} + 6")
endwhile()

string(REPLACE "${placeholder}" "'sha256-${base64}'" page "${page}")
file(WRITE "${PAGE}" "${page}")
