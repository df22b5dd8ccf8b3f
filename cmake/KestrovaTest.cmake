# kestrova_add_test(<name> LABEL <label> [GUI] SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per module, each test case registered with ctest
# and labelled by subsystem so that `ctest -L <label>` runs one module. Every
# test program links the shared test helpers (ktestkit, testkit/). GUI marks
# a program of window tests: its tests also carry the label "gui".
include(GoogleTest)

function(kestrova_add_test name)
  cmake_parse_arguments(T "GUI" "LABEL" "SOURCES;LIBS" ${ARGN})
  set(labels ${T_LABEL})
  if(T_GUI AND NOT T_LABEL STREQUAL "gui")
    list(APPEND labels gui)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ktestkit GTest::gtest GTest::gmock GTest::gtest_main)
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
