# Read by ctest in the tests directory of a Windows build under Wine, after
# GoogleTest has listed the tests of dialogue_tests: they run under Wine, so
# they need the fixture that stops it (cmake/windows.cmake).
if(dialogue_tests_TESTS)
  set_tests_properties(${dialogue_tests_TESTS} PROPERTIES FIXTURES_REQUIRED wine)
endif()
