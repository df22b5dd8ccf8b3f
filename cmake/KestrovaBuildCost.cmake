# What a build costs on a small CI machine with no compiler cache.
#
# KESTROVA_UNITY compiles each target's sources in batches: a batch parses
# the standard library, Qt and GoogleTest headers once instead of once per
# file. File-local helpers must therefore have names unique within their
# target (a collision is a compile error, never a silent merge).
option(KESTROVA_UNITY "Compile each target's sources in batches" OFF)
set(KESTROVA_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of a unity build")
if(KESTROVA_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${KESTROVA_UNITY_BATCH_SIZE})
endif()

# The sanitizer run takes the headless tests only (-LE gui): window programs
# that none of them runs are not built there. A target that a built test
# links or depends on is still built as its dependency.
function(kestrova_skip_in_sanitizer)
  if(NOT KESTROVA_SANITIZE)
    return()
  endif()
  foreach(target IN LISTS ARGN)
    if(TARGET ${target})
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL ON)
    endif()
  endforeach()
endfunction()
