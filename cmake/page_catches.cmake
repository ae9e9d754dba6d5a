# The browser build lets one function catch exceptions: the session's entry,
# korva_run_web_session (see the top CMakeLists.txt). A catch anywhere else compiles, and then
# silently never runs in the page, nor do the destructors between its throw and the entry. This
# check keeps that rule: every catch in a source the page compiles is listed below with why the
# page can do without it, and a catch not listed fails the build.
#
# Run as a script: cmake -DKORVA_SOURCE_DIR=... -DKORVA_PAGE_SOURCES=a.cpp|b.h|...
#   -DKORVA_STAMP=... -P page_catches.cmake

# file (relative to the source folder), the number of catches in it, and why.
set(korva_page_catches
  "console/web/web_host.cpp|5|the session's entry, the one function the page lets catch"
  "console/services/report_channels.cpp|4|a file's abandoned notice, a print job's end while the program is ended and the printer's news told on the way out: the page's devices never throw and the page notes nothing for the way out"
  "console/services/line_input.cpp|1|the read-back's page left when input ends: the page's session is over then")

if(NOT CMAKE_SCRIPT_MODE_FILE)
  message(FATAL_ERROR "page_catches.cmake runs as a script (cmake -P)")
endif()
string(REPLACE "|" ";" sources "${KORVA_PAGE_SOURCES}")
set(faults "")
foreach(source IN LISTS sources)
  file(STRINGS "${source}" lines)
  set(count 0)
  foreach(line IN LISTS lines)
    # A catch clause in code; a line comment that speaks of catching does not count.
    string(REGEX REPLACE "//.*" "" code "${line}")
    if(code MATCHES "(^|[^A-Za-z0-9_])catch[ \t]*\\(")
      math(EXPR count "${count} + 1")
    endif()
  endforeach()
  file(RELATIVE_PATH name "${KORVA_SOURCE_DIR}" "${source}")
  set(allowed 0)
  foreach(entry IN LISTS korva_page_catches)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 listed)
    if(listed STREQUAL name)
      list(GET fields 1 allowed)
    endif()
  endforeach()
  if(NOT count EQUAL allowed)
    string(APPEND faults "\n  ${name}: ${count} catch clauses, ${allowed} listed")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR
    "A catch the browser build would never run (only korva_run_web_session catches there):"
    "${faults}\nMove the handling to the session's entry, or list the catch in"
    " cmake/page_catches.cmake with why the page can do without it.")
endif()
file(WRITE "${KORVA_STAMP}" "")
