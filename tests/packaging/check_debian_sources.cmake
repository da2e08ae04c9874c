# SPDX-License-Identifier: MIT
# Checks the Debian sources against what they are made from: debian/changelog is what
# packaging/debian_changelog.cmake writes from the release list, debian/control's Maintainer is
# the team the build names (MAINTAINER), and every package debian/control builds with is on a
# package list the README's Debian package section installs (PACKAGE_LISTS, under SOURCE_DIR).
cmake_minimum_required(VERSION 3.25)
foreach(var SOURCE_DIR WORK_DIR MAINTAINER PACKAGE_LISTS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_debian_sources.cmake needs -D${var}=...")
  endif()
endforeach()
set(errors "")

file(MAKE_DIRECTORY "${WORK_DIR}")
set(written "${WORK_DIR}/changelog")
execute_process(COMMAND "${CMAKE_COMMAND}" -DOUTPUT=${written} -P "${SOURCE_DIR}/packaging/debian_changelog.cmake"
  RESULT_VARIABLE rc ERROR_VARIABLE script_errors)
if(NOT rc EQUAL 0)
  string(APPEND errors "  packaging/debian_changelog.cmake failed: ${script_errors}\n")
else()
  file(READ "${written}" want)
  file(READ "${SOURCE_DIR}/debian/changelog" have)
  if(NOT want STREQUAL have)
    string(APPEND errors "  debian/changelog is not what releases.cmake lists; write it anew with "
                         "`cmake -P packaging/debian_changelog.cmake`. It should read:\n${want}\n")
  endif()
endif()

# debian/control as fields: continuation lines joined to the field they continue.
file(READ "${SOURCE_DIR}/debian/control" control)
string(REGEX REPLACE "\n[ \t]+" " " control "${control}")
if(NOT control MATCHES "(^|\n)Maintainer: ([^\n]*)")
  string(APPEND errors "  debian/control has no Maintainer\n")
elseif(NOT CMAKE_MATCH_2 STREQUAL MAINTAINER)
  string(APPEND errors "  debian/control's Maintainer is '${CMAKE_MATCH_2}', the build's '${MAINTAINER}'\n")
endif()

set(listed "")
foreach(list IN LISTS PACKAGE_LISTS)
  file(STRINGS "${SOURCE_DIR}/scripts/packages/${list}.txt" lines REGEX "^[a-z0-9]")
  foreach(line IN LISTS lines)
    string(REGEX MATCH "^[^ \t]+" name "${line}")
    list(APPEND listed "${name}")
  endforeach()
endforeach()
if(NOT control MATCHES "(^|\n)Build-Depends: ([^\n]*)")
  string(APPEND errors "  debian/control has no Build-Depends\n")
else()
  string(REPLACE "," ";" depends "${CMAKE_MATCH_2}")
  foreach(depend IN LISTS depends)
    string(STRIP "${depend}" depend)
    if(depend STREQUAL "")
      continue()
    endif()
    string(REGEX MATCH "^[a-z0-9][a-z0-9.+-]*" name "${depend}")
    # The compatibility level is a virtual package of debhelper's.
    if(name STREQUAL "debhelper-compat")
      set(name debhelper)
    endif()
    if(NOT name IN_LIST listed)
      string(APPEND errors "  the build depends on ${name}, which no list of ${PACKAGE_LISTS} names\n")
    endif()
  endforeach()
endif()

if(errors)
  message(FATAL_ERROR "The Debian sources are out of step:\n${errors}")
endif()
