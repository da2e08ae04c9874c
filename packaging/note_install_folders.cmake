# SPDX-License-Identifier: MIT
# Run by `cmake --install` before anything is installed: notes in QUINTARO_FOLDERS_RECORD the
# folders of QUINTARO_FOLDERS (relative ones under the prefix), and those above them, that are
# not there yet, so that uninstall.cmake removes only folders the install made. Folders a
# previous install noted and that are still there stay noted.
set(made "")
if(EXISTS "${QUINTARO_FOLDERS_RECORD}")
  file(STRINGS "${QUINTARO_FOLDERS_RECORD}" noted)
  foreach(folder IN LISTS noted)
    if(IS_DIRECTORY "$ENV{DESTDIR}${folder}")
      list(APPEND made "${folder}")
    endif()
  endforeach()
endif()
foreach(folder IN LISTS QUINTARO_FOLDERS)
  if(NOT IS_ABSOLUTE "${folder}")
    set(folder "${CMAKE_INSTALL_PREFIX}/${folder}")
  endif()
  while(NOT EXISTS "$ENV{DESTDIR}${folder}" AND NOT folder STREQUAL "/")
    list(APPEND made "${folder}")
    get_filename_component(folder "${folder}" DIRECTORY)
  endwhile()
endforeach()
list(REMOVE_DUPLICATES made)
list(JOIN made "\n" made)
file(WRITE "${QUINTARO_FOLDERS_RECORD}" "${made}\n")
