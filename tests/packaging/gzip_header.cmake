# SPDX-License-Identifier: MIT
# A file compressed with `gzip -n` is the same bytes whenever and wherever it is made: its
# header carries neither the file's name nor a time.
cmake_minimum_required(VERSION 3.25)

# Appends to the variable named by `errors_var` a line if `file` is not such a gzip file.
function(quintaro_check_gzip_header file errors_var)
  file(READ "${file}" header LIMIT 10 HEX)
  string(LENGTH "${header}" length)
  if(length LESS 20)
    set(header "00000000000000000000")
  endif()
  string(SUBSTRING "${header}" 0 4 magic)
  string(SUBSTRING "${header}" 6 2 flags)
  string(SUBSTRING "${header}" 8 8 mtime)
  math(EXPR name_flag "0x${flags} & 0x08")
  set(found "${${errors_var}}")
  if(NOT magic STREQUAL "1f8b")
    string(APPEND found "  ${file} is not gzip-compressed\n")
  elseif(NOT name_flag EQUAL 0 OR NOT mtime STREQUAL "00000000")
    string(APPEND found "  ${file} records a name or a time (flags ${flags}, time ${mtime}): compress it with gzip -n\n")
  endif()
  set(${errors_var} "${found}" PARENT_SCOPE)
endfunction()
