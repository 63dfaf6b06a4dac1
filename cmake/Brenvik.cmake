# The build version ("CFBundleVersion") of the app and each of its extensions; their short version
# is the project's version. One to three integers separated by dots, raised for every build handed
# out: the client library tells the app's builds apart by it. -DBRENVIK_BUILD_VERSION=N sets it.
if(NOT DEFINED BRENVIK_BUILD_VERSION)
  set(BRENVIK_BUILD_VERSION 1)
endif()
if(NOT BRENVIK_BUILD_VERSION MATCHES "^[0-9]+(\\.[0-9]+)?(\\.[0-9]+)?$")
  message(FATAL_ERROR "BRENVIK_BUILD_VERSION is one to three integers separated by dots, not \"${BRENVIK_BUILD_VERSION}\"")
endif()

# Sources of a module folder: every .cpp below it except tests and entry points.
function(brenvik_sources out dir)
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER all EXCLUDE REGEX "(_test|_fuzz|/main)\\.cpp$")
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# Defines NAME in `target` as the path of `path` relative to the target's own output directory; the
# code takes it with foundation::besideExecutable. No absolute path of the build is compiled in, so
# the compiler cache serves a build of the same sources in any other clone.
function(brenvik_path_definition target name path)
  target_compile_definitions(${target} PRIVATE
    "${name}=\"$<PATH:RELATIVE_PATH,${path},$<TARGET_FILE_DIR:${target}>>\"")
endfunction()

# Heavy headers are parsed once per kind of target rather than once per source: the libraries and
# plug-ins reuse one precompiled set, test executables another, held by their shared entry point.
# A set is only reused between targets compiled with the same flags, which is why the holders are
# built like the targets that reuse them.
set(BRENVIK_LIBRARY_PCH
  <algorithm> <atomic> <chrono> <filesystem> <functional> <map> <memory> <mutex> <optional>
  <set> <string> <string_view> <vector> <nlohmann/json.hpp>)
set(BRENVIK_TEST_PCH ${BRENVIK_LIBRARY_PCH} <gtest/gtest.h> <gmock/gmock.h> <httplib.h>)

# Plug-ins hide all but their entry points, and clang reuses a set only between targets of one
# visibility: they have a holder of their own; so have the programs (tools and benchmarks), which
# are compiled as executables rather than as shared code.
function(brenvik_library_pch)
  foreach(holder IN ITEMS brenvik_library_pch brenvik_plugin_pch brenvik_program_pch)
    add_library(${holder} OBJECT ${PROJECT_SOURCE_DIR}/cmake/pch/library.cpp)
    target_link_libraries(${holder} PRIVATE nlohmann_json::nlohmann_json)
    target_precompile_headers(${holder} PRIVATE ${BRENVIK_LIBRARY_PCH})
  endforeach()
  set_target_properties(brenvik_plugin_pch PROPERTIES CXX_VISIBILITY_PRESET hidden)
  set_target_properties(brenvik_program_pch PROPERTIES POSITION_INDEPENDENT_CODE OFF)
endfunction()

# A tool or benchmark: it reuses the programs' precompiled headers and, like the test executables,
# is linked as a plain executable (no relocations to apply at each start).
function(brenvik_program target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_precompile_headers(${target} REUSE_FROM brenvik_program_pch)
endfunction()

# A library or plug-in (PLUGIN): it reuses the precompiled headers of its kind, and its sources are
# compiled in batches of thirty-two (a unity build), which shares the instantiation of templates
# between them; names at file scope, anonymous namespaces included, must therefore differ across
# the target.
function(brenvik_library_settings target)
  cmake_parse_arguments(arg "PLUGIN" "" "" ${ARGN})
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 32)
  if(arg_PLUGIN)
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden)
    target_precompile_headers(${target} REUSE_FROM brenvik_plugin_pch)
  else()
    target_precompile_headers(${target} REUSE_FROM brenvik_library_pch)
  endif()
endfunction()

# Under the sanitizers, where nothing else is optimised, `target` (or only its SOURCES) is compiled
# at -O1: code that the tests run hard (Safari's rule compiler over whole lists, the converter, the
# scan of every rule list at an app's first launch) would cost them more time unoptimised than it
# saves in compiling. It parses its headers itself, as the shared precompiled ones are unoptimised.
function(brenvik_optimised_under_sanitizers target)
  cmake_parse_arguments(arg "" "" "SOURCES" ${ARGN})
  if(NOT BRENVIK_SANITIZE)
    return()
  endif()
  if(arg_SOURCES)
    set_source_files_properties(${arg_SOURCES} TARGET_DIRECTORY ${target} PROPERTIES
      COMPILE_OPTIONS -O1 SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
  else()
    target_compile_options(${target} PRIVATE -O1)
    set_target_properties(${target} PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
  endif()
endfunction()

# A library `name` of `kind` (SHARED or STATIC) made of the objects of `name`_objects, compiled here
# from SOURCES as a library: a program can link those objects statically without compiling them twice.
function(brenvik_library_from_objects name kind)
  cmake_parse_arguments(arg "" "" "SOURCES" ${ARGN})
  add_library(${name}_objects OBJECT ${arg_SOURCES})
  target_include_directories(${name}_objects PUBLIC ${PROJECT_SOURCE_DIR})
  brenvik_library_settings(${name}_objects)
  target_link_libraries(${name}_objects PUBLIC nlohmann_json::nlohmann_json)
  add_library(${name} ${kind} $<TARGET_OBJECTS:${name}_objects>)
  set_target_properties(${name} PROPERTIES LINKER_LANGUAGE CXX)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC nlohmann_json::nlohmann_json)
endfunction()

# The entry point shared by every test executable (it runs the class-load hooks of the platform),
# and the holder of their precompiled headers.
# Tests are compiled without optimisation: their own code is thin and the code under test comes
# optimised from the libraries (under the sanitizers only the code they run hardest). Test executables take the compiler's default position-independent
# code (Debian's compilers build PIE), the same as the entry point, so that its headers can be reused.
function(brenvik_test_main)
  add_library(brenvik_test_main STATIC ${PROJECT_SOURCE_DIR}/cmake/pch/test_main.cpp)
  target_link_libraries(brenvik_test_main PUBLIC platform GTest::gtest GTest::gmock nlohmann_json::nlohmann_json
                                                 PkgConfig::HTTPLIB)
  target_compile_options(brenvik_test_main PUBLIC -O0)
  set_target_properties(brenvik_test_main PROPERTIES POSITION_INDEPENDENT_CODE OFF)
  target_precompile_headers(brenvik_test_main PRIVATE ${BRENVIK_TEST_PCH})
endfunction()

# A test executable from the given sources, its tests registered with ctest. Its sources are
# compiled in batches of thirty-two (a unity build), which shares the instantiations of the test
# framework's and the JSON library's templates: names at file scope of one module's test files must
# therefore differ (share a helper through a testing/ header rather than copying it).
#
# Consecutive test suites share one ctest test that runs their tests in one process, about two
# dozen tests to a process: starting a test process costs more than most tests (under the
# sanitizers a third of a second of processor time), so a process per test, or per suite, would
# spend more time starting than testing. `ctest -R SUITE` then selects the process that runs SUITE;
# the executable itself runs single tests (--gtest_filter). With TESTS_APART every test is a ctest
# test of its own, for executables whose tests are long scenarios best spread over the cores; with
# TESTS_IN_PAIRS two consecutive tests share a process, for long scenarios in an executable that is
# costly to start.
function(brenvik_test_executable name)
  cmake_parse_arguments(arg "TESTS_APART;TESTS_IN_PAIRS" "" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBRARIES} brenvik_test_main)
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE OFF UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 32)
  target_precompile_headers(${name} REUSE_FROM brenvik_test_main)
  if(arg_TESTS_APART)
    # Listing the tests starts the executable, which under the sanitizers on a busy machine can
    # take longer than the default five seconds.
    gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  elseif(arg_TESTS_IN_PAIRS)
    brenvik_suite_tests(${name} 2 SPLIT_SUITES)
  else()
    brenvik_suite_tests(${name} 24)
  endif()
endfunction()

# The tests of `target` as ctest tests, whole suites to each until it holds `batch` tests (with
# SPLIT_SUITES, `batch` consecutive tests to each), listed from the executable when ctest runs (as
# gtest_discover_tests does in its PRE_TEST mode), so that a rebuilt executable is listed anew.
function(brenvik_suite_tests target batch)
  cmake_parse_arguments(arg "SPLIT_SUITES" "" "" ${ARGN})
  set(listed "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  set(loader "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites_loader.cmake")
  file(GENERATE OUTPUT "${loader}" CONTENT
"if(NOT EXISTS \"${listed}\" OR \"$<TARGET_FILE:${target}>\" IS_NEWER_THAN \"${listed}\"
   OR \"${PROJECT_SOURCE_DIR}/cmake/ListTestSuites.cmake\" IS_NEWER_THAN \"${listed}\"
   OR \"${loader}\" IS_NEWER_THAN \"${listed}\")
  execute_process(COMMAND \"${CMAKE_COMMAND}\" \"-DEXECUTABLE=$<TARGET_FILE:${target}>\" \"-DOUTPUT=${listed}\"
                          \"-DWORKING_DIRECTORY=${CMAKE_CURRENT_BINARY_DIR}\" -DBATCH_TESTS=${batch} -DSPLIT_SUITES=${arg_SPLIT_SUITES} -P \"${PROJECT_SOURCE_DIR}/cmake/ListTestSuites.cmake\"
                  RESULT_VARIABLE listing)
  if(NOT listing EQUAL 0)
    message(FATAL_ERROR \"cannot list the test suites of $<TARGET_FILE:${target}>\")
  endif()
endif()
include(\"${listed}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${loader}")
endfunction()

# One test executable for a module folder, from every *_test.cpp below it; arguments after the
# folder are libraries, and TESTS_APART or TESTS_IN_PAIRS among them as above.
function(brenvik_tests name dir)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  if(NOT tests)
    return()
  endif()
  cmake_parse_arguments(arg "TESTS_APART;TESTS_IN_PAIRS" "" "" ${ARGN})
  set(apart)
  if(arg_TESTS_APART)
    set(apart TESTS_APART)
  elseif(arg_TESTS_IN_PAIRS)
    set(apart TESTS_IN_PAIRS)
  endif()
  brenvik_test_executable(${name} ${apart} SOURCES ${tests} LIBRARIES ${arg_UNPARSED_ARGUMENTS})
endfunction()
