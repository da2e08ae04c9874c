# SPDX-License-Identifier: MIT
# Installs the build tree BUILD_DIR under PREFIX into the scratch root ROOT beside a file of
# another program's and an empty folder another program made, then removes it with the tree's
# uninstall script, as the README says, and checks that nothing of the game is left, not even
# the folders its install made, and that the other program's file and folder still are.
cmake_minimum_required(VERSION 3.25)
foreach(var BUILD_DIR ROOT PREFIX)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "check_uninstall.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${ROOT}")
set(other "${ROOT}${PREFIX}/share/applications/other.desktop")
file(WRITE "${other}" "[Desktop Entry]\n")
set(other_folder "${PREFIX}/share/icons/hicolor/48x48/apps")
file(MAKE_DIRECTORY "${ROOT}${other_folder}")
set(config_args "")
if(CONFIG)
  set(config_args --config "${CONFIG}")
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${ROOT}"
          "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" ${config_args}
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
# The install rewrites the tree's manifest; the tests that install hold a lock while they do.
set(manifest "${ROOT}.manifest")
file(COPY_FILE "${BUILD_DIR}/install_manifest.txt" "${manifest}")
set(folders "${ROOT}.folders")
file(COPY_FILE "${BUILD_DIR}/install_folders.txt" "${folders}")
file(STRINGS "${manifest}" listed)
if(NOT "${PREFIX}/share/doc/quintaro/copyright" IN_LIST listed)
  message(FATAL_ERROR "The manifest does not list the copyright file: ${listed}")
endif()

execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${ROOT}"
          "${CMAKE_COMMAND}" -DMANIFEST=${manifest} -DFOLDERS=${folders} -P "${BUILD_DIR}/uninstall.cmake"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE "${ROOT}" "${ROOT}/*")
set(errors "")
# Only the other program's file and folder, and the folders above them.
set(kept "")
foreach(path "${PREFIX}/share/applications/other.desktop" "${other_folder}")
  while(NOT path STREQUAL "/")
    string(REGEX REPLACE "^/" "" relative "${path}")
    list(APPEND kept "${relative}")
    get_filename_component(path "${path}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES kept)
list(SORT kept)
list(SORT left)
if(NOT left STREQUAL kept)
  string(APPEND errors "  left: '${left}'\n  expected only the other program's: '${kept}'\n")
endif()
if(EXISTS "${ROOT}${PREFIX}/share/doc/quintaro")
  string(APPEND errors "  the game's folder share/doc/quintaro is left\n")
endif()
if(errors)
  message(FATAL_ERROR "The uninstall script did not remove the game:\n${errors}")
endif()
