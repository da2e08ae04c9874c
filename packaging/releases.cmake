# SPDX-License-Identifier: MIT
# Every release, newest first: its version, its date and what changed, one item each. The
# metainfo's release list, the Debian changelog and the manual page's date are made from this
# one list; the newest entry is the project's version, so add one here when bumping it, then
# write debian/changelog anew with `cmake -P packaging/debian_changelog.cmake`.
set(QUINTARO_RELEASES "")

function(quintaro_release version date)
  if(NOT date MATCHES "^([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])$")
    message(FATAL_ERROR "release ${version}: '${date}' is not a YYYY-MM-DD date")
  endif()
  if(NOT ARGN)
    message(FATAL_ERROR "release ${version} says nothing about what changed")
  endif()
  foreach(item IN LISTS ARGN)
    # A changelog line is "  * " and the item, and should stay within 80 columns.
    string(LENGTH "${item}" length)
    if(length GREATER 76)
      message(FATAL_ERROR "release ${version}: keep each item within 76 characters: '${item}'")
    endif()
  endforeach()
  string(MAKE_C_IDENTIFIER "${version}" key)
  set(QUINTARO_RELEASE_${key}_DATE "${date}" PARENT_SCOPE)
  set(QUINTARO_RELEASE_${key}_ITEMS "${ARGN}" PARENT_SCOPE)
  list(APPEND QUINTARO_RELEASES "${version}")
  set(QUINTARO_RELEASES "${QUINTARO_RELEASES}" PARENT_SCOPE)
endfunction()

quintaro_release(1.0.0 2026-12-18
  "First release: dice poker for one player on a five by five board."
  "Ten lines scored as they fill, a game of 25 turns scoring up to 500."
  "The five best scores kept with their date and time, safe across copies."
  "Plays by mouse, by keyboard alone, and with a screen reader (AT-SPI)."
  "How To Play with the scoring chart, High Scores with a reset, About."
  "Desktop entry, icons, AppStream metainfo and the manual page quintaro(6).")

list(GET QUINTARO_RELEASES 0 newest)
if(NOT newest STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "The newest release listed in releases.cmake is ${newest}, but the project "
                      "is version ${PROJECT_VERSION}: list the new release first.")
endif()
string(MAKE_C_IDENTIFIER "${newest}" key)
set(QUINTARO_RELEASE_DATE "${QUINTARO_RELEASE_${key}_DATE}")

# The date as Debian's changelog writes it (RFC 5322): the weekday by Sakamoto's method.
function(quintaro_changelog_date date out)
  string(REGEX MATCH "^([0-9]+)-0?([0-9]+)-0?([0-9]+)$" _ "${date}")
  set(y ${CMAKE_MATCH_1})
  set(m ${CMAKE_MATCH_2})
  set(d ${CMAKE_MATCH_3})
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR index "${m} - 1")
  list(GET offsets ${index} offset)
  if(m LESS 3)
    math(EXPR y "${y} - 1")
  endif()
  math(EXPR weekday "(${y} + ${y} / 4 - ${y} / 100 + ${y} / 400 + ${offset} + ${d}) % 7")
  set(days Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET days ${weekday} day_name)
  list(GET months ${index} month_name)
  if(d LESS 10)
    set(d "0${d}")
  endif()
  set(${out} "${day_name}, ${d} ${month_name} ${CMAKE_MATCH_1} 00:00:00 +0000" PARENT_SCOPE)
endfunction()

# Writes the Debian changelog of the package PACKAGE, signed by MAINTAINER, to FILE.
function(quintaro_write_debian_changelog file package maintainer)
  set(text "")
  foreach(version IN LISTS QUINTARO_RELEASES)
    string(MAKE_C_IDENTIFIER "${version}" key)
    quintaro_changelog_date("${QUINTARO_RELEASE_${key}_DATE}" stamp)
    string(APPEND text "${package} (${version}) unstable; urgency=medium\n\n")
    foreach(item IN LISTS QUINTARO_RELEASE_${key}_ITEMS)
      string(APPEND text "  * ${item}\n")
    endforeach()
    string(APPEND text "\n -- ${maintainer}  ${stamp}\n\n")
  endforeach()
  string(STRIP "${text}" text)
  file(WRITE "${file}" "${text}\n")
endfunction()

# The metainfo's <releases> element, indented to sit inside <component>.
function(quintaro_metainfo_releases out)
  set(xml "  <releases>\n")
  foreach(version IN LISTS QUINTARO_RELEASES)
    string(MAKE_C_IDENTIFIER "${version}" key)
    string(APPEND xml "    <release version=\"${version}\" date=\"${QUINTARO_RELEASE_${key}_DATE}\">\n"
                      "      <description>\n")
    set(items "${QUINTARO_RELEASE_${key}_ITEMS}")
    list(LENGTH items count)
    if(count GREATER 1)
      string(APPEND xml "        <ul>\n")
    endif()
    foreach(item IN LISTS items)
      string(REPLACE "&" "&amp;" item "${item}")
      string(REPLACE "<" "&lt;" item "${item}")
      string(REPLACE ">" "&gt;" item "${item}")
      if(count GREATER 1)
        string(APPEND xml "          <li>${item}</li>\n")
      else()
        string(APPEND xml "        <p>${item}</p>\n")
      endif()
    endforeach()
    if(count GREATER 1)
      string(APPEND xml "        </ul>\n")
    endif()
    string(APPEND xml "      </description>\n    </release>\n")
  endforeach()
  string(APPEND xml "  </releases>")
  set(${out} "${xml}" PARENT_SCOPE)
endfunction()
