# SPDX-License-Identifier: MIT
# The library search path an ELF program carries (DT_RPATH and DT_RUNPATH), read with readelf.
#
# Included, it defines quintaro_check_search_path(). Run as a script with -DREADELF=...
# -DMODE=build|installed and -DPROGRAMS=a;b, it checks those programs and fails on any fault.
#
# An installed program takes every library from the system, so it carries no search path at
# all. A build-tree program may name folders of the build tree, but never an empty entry (which
# means the current folder, wherever the program is started from) nor a relative one (which
# is resolved from the current folder too): a library someone left there would be loaded.
cmake_minimum_required(VERSION 3.25)

# Appends to the variable named by `errors_var` one line per fault of `program` in `mode`.
function(quintaro_check_search_path readelf mode program errors_var)
  set(found "${${errors_var}}")
  if(NOT readelf)
    string(APPEND found "  readelf is not installed, so ${program} cannot be looked at\n")
    set(${errors_var} "${found}" PARENT_SCOPE)
    return()
  endif()
  execute_process(COMMAND "${readelf}" --dynamic --wide "${program}"
    RESULT_VARIABLE rc OUTPUT_VARIABLE dynamic ERROR_VARIABLE readelf_errors)
  if(NOT rc EQUAL 0 OR readelf_errors)
    string(APPEND found "  readelf cannot read ${program}: ${readelf_errors}\n")
    set(${errors_var} "${found}" PARENT_SCOPE)
    return()
  endif()
  if(NOT dynamic MATCHES "\\(NEEDED\\)")
    string(APPEND found "  ${program} has no dynamic section naming its libraries\n")
  endif()

  string(REGEX MATCHALL "\\((RPATH|RUNPATH)\\)[^\n]*" tags "${dynamic}")
  foreach(tag IN LISTS tags)
    if(NOT tag MATCHES "^\\((RPATH|RUNPATH)\\)[^[]*\\[(.*)\\]$")
      string(APPEND found "  ${program}: cannot read '${tag}'\n")
      continue()
    endif()
    set(kind "${CMAKE_MATCH_1}")
    set(path "${CMAKE_MATCH_2}")
    if(mode STREQUAL "installed")
      string(APPEND found "  ${program} carries ${kind} '${path}'; it needs none\n")
      continue()
    endif()
    if(path STREQUAL "" OR path MATCHES "^:|::|:$")
      string(APPEND found "  ${program}'s ${kind} '${path}' has an empty entry: the current folder\n")
    endif()
    string(REGEX MATCHALL "[^:]+" entries "${path}")
    foreach(entry IN LISTS entries)
      if(NOT entry MATCHES "^(/|\\$ORIGIN(/|$)|\\$\\{ORIGIN\\}(/|$))")
        string(APPEND found "  ${program}'s ${kind} entry '${entry}' is relative to the current folder\n")
      endif()
    endforeach()
  endforeach()
  set(${errors_var} "${found}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(NOT MODE MATCHES "^(build|installed)$" OR NOT PROGRAMS)
    message(FATAL_ERROR "search_path.cmake needs -DMODE=build|installed and -DPROGRAMS=...")
  endif()
  set(errors "")
  foreach(program IN LISTS PROGRAMS)
    quintaro_check_search_path("${READELF}" ${MODE} "${program}" errors)
  endforeach()
  if(errors)
    message(FATAL_ERROR "Unsafe library search paths:\n${errors}")
  endif()
endif()
