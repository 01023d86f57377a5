# The web page: the dialogue built to WebAssembly by emscripten, with
# src/web_page.cpp as its adapter, in one self-contained HTML file.
#
#   cmake --workflow --preset web   build/web/temperature-calculator.html
#   cmake --build build/web --target web_release
#                                   build/web/temperature-calculator-<version>-web.html

# The console program needs standard input and output, which a page has not.
set_target_properties(temperature-calculator PROPERTIES EXCLUDE_FROM_ALL ON)

# emscripten's tools run under node and need Debian's node modules (acorn),
# which a node that is not Debian's own finds only through NODE_PATH. Every
# link by em++ carries it, so that `cmake --build` needs no environment of
# its own.
set(TEMPERATURE_NODE_PATH /usr/share/nodejs CACHE PATH
  "Where emscripten's tools find their node modules (NODE_PATH)")
if(NOT EXISTS ${TEMPERATURE_NODE_PATH}/acorn)
  message(FATAL_ERROR "No acorn in ${TEMPERATURE_NODE_PATH}: install Debian's "
    "emscripten (it brings node-acorn), or set TEMPERATURE_NODE_PATH to the "
    "folder of node modules that holds acorn")
endif()
set(web_node_launcher ${CMAKE_COMMAND} -E env NODE_PATH=${TEMPERATURE_NODE_PATH})

set(web_shell ${PROJECT_BINARY_DIR}/web/page.html)
# The page's script, a file for each of its concerns, in the order it runs:
# each one after those whose parts it uses.
set(web_scripts
  ${PROJECT_SOURCE_DIR}/web/transcript_view.js
  ${PROJECT_SOURCE_DIR}/web/speech.js
  ${PROJECT_SOURCE_DIR}/web/history.js
  ${PROJECT_SOURCE_DIR}/web/session.js
  ${PROJECT_SOURCE_DIR}/web/input.js)
configure_file(web/page.html ${web_shell} @ONLY)

add_executable(web_page src/web_page.cpp)
set_target_properties(web_page PROPERTIES
  OUTPUT_NAME ${PROJECT_NAME}
  SUFFIX .html
  LINK_DEPENDS "${web_shell};${web_scripts}")
target_link_libraries(web_page PRIVATE temperature_dialogue temperature_flags)
# ASYNCIFY lets a read wait for the person without blocking the page.
# SINGLE_FILE embeds the WebAssembly in the page, and compiling it at once
# (no WASM_ASYNC_COMPILATION) takes it from there rather than fetching it as
# a data: URL. Debian's emscripten has no HTML minifier.
target_link_options(web_page PRIVATE
  -sASYNCIFY
  -sSINGLE_FILE
  -sWASM_ASYNC_COMPILATION=0
  -sENVIRONMENT=web
  -sFILESYSTEM=0
  -sMINIFY_HTML=0
  # Quoted, so that a folder's name may hold a space.
  "SHELL:--shell-file \"${web_shell}\"")
foreach(script ${web_scripts})
  target_link_options(web_page PRIVATE "SHELL:--pre-js \"${script}\"")
endforeach()
# The page's policy runs its own script alone, named by its hash. The step
# runs under the node that emscripten's toolchain file finds for its own
# tools; with an emulator of the user's, it finds none, and the same search
# is made here. A page the step refuses is removed.
if(NOT NODE_JS_EXECUTABLE)
  find_program(NODE_JS_EXECUTABLE NAMES nodejs node REQUIRED)
endif()
add_custom_command(TARGET web_page POST_BUILD
  COMMAND ${NODE_JS_EXECUTABLE}
    ${PROJECT_SOURCE_DIR}/cmake/web_policy.js $<TARGET_FILE:web_page>
  COMMENT "Naming the page's script in its policy"
  VERBATIM)
set_property(TARGET web_page APPEND PROPERTY LINK_DEPENDS
  ${PROJECT_SOURCE_DIR}/cmake/web_policy.js)
if(TEMPERATURE_TESTS)
  add_test(NAME web_policy
    COMMAND ${NODE_JS_EXECUTABLE} --test ${PROJECT_SOURCE_DIR}/tests/web/policy.test.js)
endif()

foreach(target web_page dialogue_tests)
  if(TARGET ${target})
    set_property(TARGET ${target} PROPERTY CXX_LINKER_LAUNCHER ${web_node_launcher})
  endif()
endforeach()

# The release file, beside the Windows zip: the page under a name with its
# version.
set(web_release ${PROJECT_BINARY_DIR}/${PROJECT_NAME}-${PROJECT_VERSION}-web.html)
add_custom_command(OUTPUT ${web_release}
  COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:web_page> ${web_release}
  DEPENDS web_page
  COMMENT "Naming the page for the release: ${web_release}"
  VERBATIM)
add_custom_target(web_release DEPENDS ${web_release})
