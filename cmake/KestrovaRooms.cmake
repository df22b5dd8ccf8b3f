# kestrova_add_room_check(<name> LABEL <label> ROOMS <lowest> ... <highest>)
# A test that fails when a file of one of this folder's rooms includes a
# header of a room above it, or of the folder's top (check_rooms.cmake). It
# reads include lines only, so it costs a fraction of a second.
function(kestrova_add_room_check name)
  cmake_parse_arguments(R "" "LABEL" "ROOMS" ${ARGN})
  # A list would be split into arguments on its way to the script.
  string(REPLACE ";" "|" rooms "${R_ROOMS}")
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DDIR=${CMAKE_CURRENT_SOURCE_DIR} -DROOMS=${rooms}
            -P ${PROJECT_SOURCE_DIR}/cmake/check_rooms.cmake)
  set_tests_properties(${name} PROPERTIES LABELS "${R_LABEL}" TIMEOUT 60)
endfunction()
