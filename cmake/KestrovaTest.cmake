# kestrova_add_test(<name> LABEL <label> [GUI] SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per module, each test case registered with ctest
# and labelled by subsystem so that `ctest -L <label>` runs one module. Every
# test program links the shared test helpers (ktestkit, testkit/). GUI marks
# a program of window tests: its tests also carry the label "gui".
include(GoogleTest)

# The precompiled test-framework header every test program reuses. It is
# made with the test programs' own options, or the compiler would refuse it
# and parse the headers again: so every test program is built -fPIC, as
# those on Qt must be.
set(kestrova_test_cxx_options -Og -fPIC)
add_executable(ktest_pch EXCLUDE_FROM_ALL ${CMAKE_SOURCE_DIR}/testkit/src/pch_main.cpp)
target_link_libraries(ktest_pch PRIVATE GTest::gtest GTest::gmock)
target_compile_options(ktest_pch PRIVATE ${kestrova_test_cxx_options})
target_precompile_headers(ktest_pch PRIVATE <gtest/gtest.h> <gmock/gmock.h>)

function(kestrova_add_test name)
  cmake_parse_arguments(T "GUI" "LABEL" "SOURCES;LIBS" ${ARGN})
  set(labels ${T_LABEL})
  if(T_GUI AND NOT T_LABEL STREQUAL "gui")
    list(APPEND labels gui)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ktestkit GTest::gtest GTest::gmock GTest::gtest_main)
  # Most of a test file's compile is the test framework's headers and the
  # optimiser working through its macros: test code is built with -Og and
  # one precompiled framework header (testkit's ktest_pch) serves them all.
  # The code under test keeps its own flags.
  target_compile_options(${name} PRIVATE
    "$<$<COMPILE_LANGUAGE:CXX>:${kestrova_test_cxx_options}>")
  target_precompile_headers(${name} REUSE_FROM ktest_pch)
  foreach(source IN LISTS T_SOURCES)
    if(source MATCHES "\\.c$")
      # Left out of unity batches too: a batch of C files would ask for a C
      # precompiled header that the C++ one cannot serve.
      set_source_files_properties(${source} PROPERTIES
        SKIP_PRECOMPILE_HEADERS ON SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  # The sanitizer run leaves the window tests out (-LE gui), so it does not
  # spend the time to build them either.
  if(KESTROVA_SANITIZE AND "gui" IN_LIST labels)
    set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL ON)
    return()
  endif()
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    # Listing a sanitized Qt test program on a loaded machine takes longer
    # than the default 5 s, and a failed listing stops the whole run.
    DISCOVERY_TIMEOUT 60
    # A test that loses its own registry directory must not reach the
    # user's configuration.
    PROPERTIES LABELS "${T_LABEL}" TIMEOUT 120
      ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_BINARY_DIR}/test-config")
  # PROPERTIES would split a list of labels into two arguments, so a second
  # label is set by a script that runs after the tests are listed.
  if(NOT labels STREQUAL T_LABEL)
    set(script ${CMAKE_CURRENT_BINARY_DIR}/${name}_labels.cmake)
    file(WRITE ${script}
      "foreach(t IN LISTS ${name}_TESTS)\n"
      "  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${labels}\")\n"
      "endforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${script})
  endif()
endfunction()
