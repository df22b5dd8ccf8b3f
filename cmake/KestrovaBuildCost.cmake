# What a build costs on a small CI machine with no compiler cache.
#
# KESTROVA_UNITY compiles each target's sources in batches: a batch parses
# the standard library, Qt and GoogleTest headers once instead of once per
# file. File-local names must then be unique within their target: a helper
# that two files need goes into a shared header, and two file-local helpers
# of one name must not differ only in their parameter types, or a batch
# could call the other file's one. A target whose files cannot meet that
# sets its UNITY_BUILD property off.
option(KESTROVA_UNITY "Compile each target's sources in batches" ON)
set(KESTROVA_UNITY_BATCH_SIZE 8 CACHE STRING "Sources per batch of a unity build")
set(KESTROVA_UNITY_DIRS all CACHE STRING "Folders built in batches, or all")

# Sets CMAKE_UNITY_BUILD for the targets that folder <dir> adds next.
macro(kestrova_unity_for dir)
  if(KESTROVA_UNITY AND (KESTROVA_UNITY_DIRS STREQUAL "all" OR "${dir}" IN_LIST KESTROVA_UNITY_DIRS))
    set(CMAKE_UNITY_BUILD ON)
  else()
    set(CMAKE_UNITY_BUILD OFF)
  endif()
endmacro()
set(CMAKE_UNITY_BUILD_BATCH_SIZE ${KESTROVA_UNITY_BATCH_SIZE})

# GNU gold links the test programs about four times faster than the default
# linker; it comes with binutils, so it is there wherever g++ is.
option(KESTROVA_GOLD "Link with GNU gold when the toolchain has it" ON)
if(KESTROVA_GOLD)
  include(CheckLinkerFlag)
  check_linker_flag(CXX -fuse-ld=gold KESTROVA_HAS_GOLD)
  if(KESTROVA_HAS_GOLD)
    add_link_options(-fuse-ld=gold)
  endif()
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
