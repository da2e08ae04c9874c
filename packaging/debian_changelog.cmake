# SPDX-License-Identifier: MIT
# Writes debian/changelog from the release list in releases.cmake, signed by the Maintainer of
# debian/control. Run it from anywhere after adding a release:
#   cmake -P packaging/debian_changelog.cmake
# With -DOUTPUT=FILE it writes FILE instead, which the tests compare with the committed one.
cmake_minimum_required(VERSION 3.25)
get_filename_component(source_dir "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
if(NOT DEFINED OUTPUT)
  set(OUTPUT "${source_dir}/debian/changelog")
endif()

# The project's version, as the build reads it, so releases.cmake checks its newest entry.
file(READ "${source_dir}/CMakeLists.txt" top)
if(NOT top MATCHES "project\\(quintaro[ \t\r\n]+VERSION[ \t\r\n]+([0-9][0-9.]*)")
  message(FATAL_ERROR "No project version found in ${source_dir}/CMakeLists.txt")
endif()
set(PROJECT_VERSION "${CMAKE_MATCH_1}")
include("${CMAKE_CURRENT_LIST_DIR}/releases.cmake")

file(STRINGS "${source_dir}/debian/control" maintainer REGEX "^Maintainer:")
if(NOT maintainer MATCHES "^Maintainer:[ \t]*(.+[^ \t])[ \t]*$")
  message(FATAL_ERROR "debian/control names no Maintainer")
endif()
quintaro_write_debian_changelog("${OUTPUT}" quintaro "${CMAKE_MATCH_1}")
