# SPDX-License-Identifier: MIT
# Builds the packages a second time, from another copy of SOURCE_DIR in another folder (SECOND),
# with the SOURCE_DATE_EPOCH of the first build in FIRST, and checks that every .deb is the
# same bytes as the first build's. On a difference it says which files inside differ.
cmake_minimum_required(VERSION 3.25)
foreach(var SOURCE_DIR BUILD_SCRIPT FIRST SECOND)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_reproducible.cmake needs -D${var}=...")
  endif()
endforeach()

execute_process(COMMAND dpkg-parsechangelog -l "${FIRST}/quintaro/debian/changelog" -STimestamp
  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=${epoch}
                        "${BUILD_SCRIPT}" "${SOURCE_DIR}" "${SECOND}"
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "The second build failed")
endif()

file(GLOB debs RELATIVE "${FIRST}" "${FIRST}/*.deb")
if(NOT debs)
  message(FATAL_ERROR "The first build left no .deb in ${FIRST}")
endif()
set(errors "")
foreach(deb IN LISTS debs)
  if(NOT EXISTS "${SECOND}/${deb}")
    string(APPEND errors "  the second build made no ${deb}\n")
    continue()
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${FIRST}/${deb}" "${SECOND}/${deb}"
    RESULT_VARIABLE differ)
  if(differ)
    # The files whose checksums differ, from the two packages' md5sums.
    foreach(side FIRST SECOND)
      execute_process(COMMAND dpkg-deb --ctrl-tarfile "${${side}}/${deb}"
        COMMAND tar -xOf - ./md5sums OUTPUT_VARIABLE sums_${side})
      string(REPLACE "\n" ";" sums_${side} "${sums_${side}}")
    endforeach()
    set(changed "")
    foreach(line IN LISTS sums_FIRST)
      if(NOT line IN_LIST sums_SECOND)
        string(REGEX REPLACE "^[0-9a-f]+ +" "" path "${line}")
        list(APPEND changed "${path}")
      endif()
    endforeach()
    string(APPEND errors "  ${deb} differs; files changed: ${changed}\n")
  endif()
endforeach()
if(errors)
  message(FATAL_ERROR "Two builds with SOURCE_DATE_EPOCH=${epoch} differ:\n${errors}")
endif()
message(STATUS "Two builds with SOURCE_DATE_EPOCH=${epoch} gave the same ${debs}")
