# SPDX-License-Identifier: MIT
# Installs the build tree BUILD_DIR under the prefix PREFIX into the scratch root ROOT, the way a
# distribution's packaging does (DESTDIR), starting from an empty root so no old file survives.
foreach(var BUILD_DIR ROOT PREFIX)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "install_tree.cmake needs -D${var}=...")
  endif()
endforeach()

file(REMOVE_RECURSE "${ROOT}")
set(config_args "")
if(CONFIG)
  set(config_args --config "${CONFIG}")
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${ROOT}"
          "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${PREFIX}" ${config_args}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${rc}")
endif()
