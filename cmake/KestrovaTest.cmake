# kestrova_add_test(<name> LABEL <label> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable per module, each test case registered with ctest
# and labelled by subsystem so that `ctest -L <label>` runs one module. Every
# test program links the shared test helpers (ktestkit, testkit/).
include(GoogleTest)

function(kestrova_add_test name)
  cmake_parse_arguments(T "" "LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} ktestkit GTest::gtest GTest::gmock GTest::gtest_main)
  # The sanitizer run leaves the window tests out (-LE gui), so it does not
  # spend the time to build them either.
  if(KESTROVA_SANITIZE AND T_LABEL STREQUAL "gui")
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
endfunction()
