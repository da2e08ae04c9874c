# SPDX-License-Identifier: MIT
# The manual page's keys and screen-reader sections are the README's, turned into roff when the
# build is configured, so the two never say different things: edit the README's sections
# "Playing with the keyboard" and "Playing with a screen reader", and the page follows.
#
# quintaro_readme_section_as_roff(README HEADING OUT): the "## HEADING" section of README as
# roff for the body of a manual page section. What it turns: paragraphs, a table of two
# columns (its header row left out) as tagged paragraphs with the first cell in bold,
# `code` in bold, "quotes" as typographic quotes and [links](...) as their text; pictures are
# left out.
function(quintaro_readme_section_as_roff readme heading out)
  file(READ "${readme}" text)
  string(FIND "${text}" "\n## ${heading}\n" at)
  if(at LESS 0)
    message(FATAL_ERROR "${readme} has no section \"## ${heading}\" for the manual page")
  endif()
  string(LENGTH "\n## ${heading}\n" skip)
  math(EXPR at "${at} + ${skip}")
  string(SUBSTRING "${text}" ${at} -1 body)
  string(FIND "${body}" "\n## " end)
  if(end GREATER_EQUAL 0)
    string(SUBSTRING "${body}" 0 ${end} body)
  endif()
  string(PREPEND body "\n")

  # Pictures first, or their alternative text would stay as a link's.
  string(REGEX REPLACE "\n!\\[[^\n]*" "\n" body "${body}")
  # What roff would read as its own: backslashes, and a line that starts with a control
  # character.
  string(REPLACE "\\" "\\e" body "${body}")
  string(REGEX REPLACE "\n([.'])" "\n\\\\&\\1" body "${body}")
  string(REGEX REPLACE "`([^`]*)`" "\\\\fB\\1\\\\fR" body "${body}")
  string(REGEX REPLACE "\"([^\"]*)\"" "\\\\(lq\\1\\\\(rq" body "${body}")
  string(REGEX REPLACE "\\[([^]]*)\\]\\([^)]*\\)" "\\1" body "${body}")
  # A table: the header row and its rule go; each row is a tagged paragraph.
  string(REGEX REPLACE "\n\\|[^\n]*\n\\|[-| :]+\\|\n" "\n" body "${body}")
  string(REGEX REPLACE "\n\\| ([^|\n]*) \\| ([^\n]*) \\|" "\n.TP\n\\\\fB\\1\\\\fR\n\\2" body "${body}")
  string(STRIP "${body}" body)
  string(REGEX REPLACE "\n\n+" "\n.PP\n" body "${body}")
  string(REGEX REPLACE "\n\\.PP\n\\.TP\n" "\n.TP\n" body "${body}")
  set(${out} "${body}" PARENT_SCOPE)
endfunction()
