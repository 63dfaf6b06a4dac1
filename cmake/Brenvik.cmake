# Sources of a module folder: every .cpp below it except tests and entry points.
function(brenvik_sources out dir)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER all EXCLUDE REGEX "(_test|_fuzz|/main)\\.cpp$")
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# One test executable for a module folder, from every *_test.cpp below it.
function(brenvik_tests name dir)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  # The shared main runs the class-load hooks first; every test executable links the platform.
  add_executable(${name} ${tests} ${PROJECT_SOURCE_DIR}/platform/testing/main.cpp)
  target_link_libraries(${name} PRIVATE ${ARGN} platform GTest::gtest GTest::gmock)
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST)
endfunction()
