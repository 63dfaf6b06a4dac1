# Writes OUTPUT: the tests of the Google Test executable EXECUTABLE as ctest tests, run in
# WORKING_DIRECTORY, each ctest test one process. Consecutive suites share a process until it holds
# at least BATCH_TESTS tests (--gtest_filter=A.*:B.*); with SPLIT_SUITES, consecutive tests do,
# BATCH_TESTS to a process, whatever their suites (--gtest_filter=A.x:A.y). A ctest test is named
# after what it runs joined by "+", so that `ctest -R NAME` selects the process that runs NAME.
#   cmake -DEXECUTABLE=... -DOUTPUT=... -DWORKING_DIRECTORY=... -DBATCH_TESTS=... [-DSPLIT_SUITES=ON]
#         -P ListTestSuites.cmake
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
# Adds `name`, run by `pattern`, to the batch being gathered.
macro(add_to_batch name pattern)
  if(NOT names STREQUAL "")
    string(APPEND names "+")
    string(APPEND filter ":")
  endif()
  string(APPEND names "${name}")
  string(APPEND filter "${pattern}")
endmacro()

foreach(line IN LISTS lines)
  # A suite line starts in the first column and ends its name with "." (a comment may follow); its
  # tests follow, indented.
  if(line MATCHES "^([^ #][^ ]*)\\.( |$)")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT SPLIT_SUITES)
      if(count GREATER_EQUAL BATCH_TESTS)
        add_batch()
      endif()
      add_to_batch("${suite}" "${suite}.*")
    endif()
  elseif(line MATCHES "^  ([^ ]+)")
    if(SPLIT_SUITES)
      if(count GREATER_EQUAL BATCH_TESTS)
        add_batch()
      endif()
      add_to_batch("${suite}.${CMAKE_MATCH_1}" "${suite}.${CMAKE_MATCH_1}")
    endif()
    math(EXPR count "${count} + 1")
  endif()
endforeach()
add_batch()
file(WRITE "${OUTPUT}" "${content}")
