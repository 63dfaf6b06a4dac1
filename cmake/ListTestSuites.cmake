# Writes OUTPUT: the test suites of the Google Test executable EXECUTABLE as ctest tests, run in
# WORKING_DIRECTORY. Consecutive suites share one ctest test, and so one process, until it holds at
# least BATCH_TESTS tests (--gtest_filter=A.*:B.*); the test is named after its suites joined by "+",
# so that `ctest -R SUITE` selects the process that runs SUITE.
#   cmake -DEXECUTABLE=... -DOUTPUT=... -DWORKING_DIRECTORY=... -DBATCH_TESTS=... -P ListTestSuites.cmake
execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
                OUTPUT_VARIABLE listing RESULT_VARIABLE status WORKING_DIRECTORY "${WORKING_DIRECTORY}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${EXECUTABLE} --gtest_list_tests failed: ${status}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(content "")
set(names "")
set(filter "")
set(count 0)
macro(add_batch)
  if(count GREATER 0)
    string(APPEND content "add_test([=[${names}]=] [=[${EXECUTABLE}]=] [=[--gtest_filter=${filter}]=])\n"
                          "set_tests_properties([=[${names}]=] PROPERTIES WORKING_DIRECTORY [=[${WORKING_DIRECTORY}]=])\n")
  endif()
  set(names "")
  set(filter "")
  set(count 0)
endmacro()

foreach(line IN LISTS lines)
  # A suite line starts in the first column and ends its name with "." (a comment may follow); its
  # tests follow, indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    if(count GREATER_EQUAL BATCH_TESTS)
      add_batch()
    endif()
    if(NOT names STREQUAL "")
      string(APPEND names "+")
      string(APPEND filter ":")
    endif()
    string(APPEND names "${CMAKE_MATCH_1}")
    string(APPEND filter "${CMAKE_MATCH_1}.*")
  elseif(line MATCHES "^  [^ ]")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
add_batch()
file(WRITE "${OUTPUT}" "${content}")
