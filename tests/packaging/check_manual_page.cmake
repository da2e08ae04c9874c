# SPDX-License-Identifier: MIT
# Renders the installed manual page PAGE with man, as a player reading it would, with every
# warning of the formatter turned on: any warning is a fault of the page. The page must also
# have the sections a reader looks for: that there are no options, the keys, the toolkit's
# variables that still apply, and, with -DTEAM= and -DADDRESS=, who to write to.
cmake_minimum_required(VERSION 3.25)
if(NOT DEFINED PAGE)
  message(FATAL_ERROR "check_manual_page.cmake needs -DPAGE=...")
endif()
find_program(MAN_PROGRAM man)
if(NOT MAN_PROGRAM)
  message(FATAL_ERROR "man is not installed")
endif()
# A fixed width and character set, so line breaks (and the warnings about them) are the same
# on every machine.
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env --unset=MAN_KEEP_FORMATTING --unset=MANOPT MANWIDTH=80 LC_ALL=C.UTF-8
          "${MAN_PROGRAM}" --warnings=w -E UTF-8 --local-file "${PAGE}"
  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
if(NOT rc EQUAL 0 OR warnings)
  message(FATAL_ERROR "man does not render ${PAGE} cleanly (exit ${rc}):\n${warnings}")
endif()

set(errors "")
foreach(section NAME SYNOPSIS DESCRIPTION OPTIONS KEYS FILES ENVIRONMENT BUGS AUTHORS)
  if(NOT text MATCHES "(^|\n)${section}\n")
    string(APPEND errors "  no ${section} section\n")
  endif()
endforeach()
if(NOT text MATCHES "^QUINTARO\\(6\\)")
  string(APPEND errors "  the page is not quintaro in section 6\n")
endif()
if(NOT text MATCHES "\n       quintaro - ")
  string(APPEND errors "  the NAME section does not name quintaro\n")
endif()
# Where the one file lives, and the two variables that decide it, each an entry of its own.
foreach(word "$XDG_CONFIG_HOME/QTR.ini" "~/.config/QTR.ini")
  string(FIND "${text}" "${word}" at)
  if(at LESS 0)
    string(APPEND errors "  the page does not mention ${word}\n")
  endif()
endforeach()
foreach(variable XDG_CONFIG_HOME HOME QT_QPA_PLATFORM QT_SCALE_FACTOR)
  if(NOT text MATCHES "\nENVIRONMENT\n(.*\n)?       ${variable}( |\n)")
    string(APPEND errors "  the ENVIRONMENT section has no entry for ${variable}\n")
  endif()
endforeach()
# Every key of the game has its entry.
foreach(key "Tab, Shift\\+Tab" "arrow keys" "Space or Enter" "Ctrl\\+R, Ctrl\\+N, Ctrl\\+Q, F1"
            "Alt\\+G, Alt\\+H")
  if(NOT text MATCHES "\nKEYS\n(.*\n)?       ${key}\n")
    string(APPEND errors "  the KEYS section has no entry for ${key}\n")
  endif()
endforeach()
if(DEFINED TEAM AND DEFINED ADDRESS)
  # groff 1.22 (Debian 12) sets an address in angle brackets, groff 1.23 (Debian 13) as it is.
  string(REPLACE "⟨${ADDRESS}⟩" "${ADDRESS}" plain "${text}")
  string(FIND "${plain}" "\nAUTHORS\n       ${TEAM} ${ADDRESS}" at)
  if(at LESS 0)
    string(APPEND errors "  the AUTHORS section does not read \"${TEAM} ⟨${ADDRESS}⟩\"\n")
  endif()
  string(FIND "${plain}" "bugs by e-mail to ${ADDRESS}" at)
  if(at LESS 0)
    string(APPEND errors "  the BUGS section gives no ${ADDRESS}\n")
  endif()
endif()
if(errors)
  message(FATAL_ERROR "${PAGE} is not the page a player needs:\n${errors}\n${text}")
endif()
