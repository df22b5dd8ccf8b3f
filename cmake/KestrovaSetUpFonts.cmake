# The fonts that the Debian set-up installs, and no others: a fontconfig
# file that names only the font directories of the packages in
# deps/debian-packages.txt. A test run under it sees the fonts a machine set
# up by run.sh or test.sh alone has, whatever else this machine holds (a
# Chinese font that an image brought along would hide a missing package).
#
# kestrova_setup_fonts_conf(<var>) sets <var> to the file's path, or to ""
# where dpkg cannot say which files the packages installed.
function(kestrova_setup_fonts_conf out)
  set(${out} "" PARENT_SCOPE)
  find_program(KESTROVA_DPKG_QUERY dpkg-query)
  if(NOT KESTROVA_DPKG_QUERY)
    return()
  endif()
  set(list_file "${PROJECT_SOURCE_DIR}/deps/debian-packages.txt")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${list_file}")
  file(STRINGS "${list_file}" lines)
  set(dirs "")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" package "${line}")
    string(STRIP "${package}" package)
    if(package STREQUAL "")
      continue()
    endif()
    execute_process(COMMAND "${KESTROVA_DPKG_QUERY}" -L "${package}"
      OUTPUT_VARIABLE files ERROR_QUIET RESULT_VARIABLE failed)
    if(failed)
      continue()
    endif()
    # Only where fontconfig looks by itself.
    string(REGEX MATCHALL "/usr/share/fonts/[^\n]+\\.(ttf|ttc|otf|pfb|pfa)" fonts "${files}")
    foreach(font IN LISTS fonts)
      get_filename_component(dir "${font}" DIRECTORY)
      list(APPEND dirs "${dir}")
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  list(SORT dirs)
  set(text "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n")
  string(APPEND text "<!-- Generated from deps/debian-packages.txt: the set-up's fonts alone. -->\n")
  string(APPEND text "<fontconfig>\n")
  foreach(dir IN LISTS dirs)
    string(APPEND text "  <dir>${dir}</dir>\n")
  endforeach()
  # The system's rules (aliases such as Arial to Liberation Sans, fallbacks
  # by language) stay; only the fonts they may pick from are narrowed.
  string(APPEND text "  <include ignore_missing=\"yes\">/etc/fonts/conf.d</include>\n")
  string(APPEND text "  <cachedir>${CMAKE_BINARY_DIR}/setup-fonts-cache</cachedir>\n")
  string(APPEND text "</fontconfig>\n")
  set(conf "${CMAKE_BINARY_DIR}/setup-fonts.conf")
  file(WRITE "${conf}" "${text}")
  set(${out} "${conf}" PARENT_SCOPE)
endfunction()
