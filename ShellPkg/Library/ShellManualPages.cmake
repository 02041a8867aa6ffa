# The manual pages of a command set: readable text files (one page each,
# Man/<command>.man) that become string constants of the set's string
# package at build time, and a test that lints them with mandoc.
#
#   include(${CMAKE_CURRENT_SOURCE_DIR}/../ShellManualPages.cmake)
#   shell_manual_pages(MySet PAGES Man/a.man Man/b.man)
#   vorl_library(MySet SOURCES ... ${MySet_MANUAL_HEADER} ...)
#   shell_manual_pages_include(MySet)
#
# The generated header MySetManualPages.h holds, for Man/a.man, the constant
# kAManualPage: the page's text, byte for byte, as a CHAR16 array.
#
# Run as a script (cmake -P this file) it does the work of the build rule
# (MODE generate: PAGES, HEADER) or of the test (MODE lint: PAGES, MANDOC).

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.25)

  # A page reaches the shell's help unchanged, line by line, so it must not
  # hold what a troff reader would take for an escape or a request the help
  # reader does not know.  Its title must name its command, since help finds
  # a page by its title.
  function(check_page Page)
    get_filename_component(Name ${Page} NAME_WE)
    file(READ ${Page} Text)
    string(REPLACE ";" "\\;" Lines "${Text}")
    string(REPLACE "\n" ";" Lines "${Lines}")
    list(GET Lines 0 Title)
    if(NOT Title MATCHES "^\\.TH ${Name} 0 \"[^\"]+\"$")
      message(SEND_ERROR "${Page}: the first line must be .TH ${Name} 0 \"one-line description\"")
    endif()
    set(Sections "")
    set(NameLines 0)
    foreach(Line IN LISTS Lines)
      if(Line MATCHES "^\\.SH (.*)$")
        list(APPEND Sections ${CMAKE_MATCH_1})
      elseif(Sections STREQUAL "NAME")
        math(EXPR NameLines "${NameLines} + 1")
      endif()
      if(Line MATCHES "^[.']" AND NOT Line MATCHES "^\\.(TH|SH) ")
        message(SEND_ERROR "${Page}: '${Line}' is a request that help prints as text")
      endif()
    endforeach()
    # help lists every command with the NAME section as its description.
    if(NOT NameLines EQUAL 1)
      message(SEND_ERROR "${Page}: the NAME section must be one line")
    endif()
    if(NOT Sections STREQUAL "NAME;SYNOPSIS;OPTIONS;DESCRIPTION;EXAMPLES;RETURNVALUES")
      message(SEND_ERROR "${Page}: sections ${Sections}; expected NAME, SYNOPSIS, OPTIONS, DESCRIPTION, EXAMPLES, RETURNVALUES")
    endif()
    if(Text MATCHES "\\\\")
      message(SEND_ERROR "${Page}: a backslash would be a troff escape")
    endif()
  endfunction()

  if(MODE STREQUAL "generate")
    set(Output "// Generated from the command set's manual pages.  Do not edit.\n\n#pragma once\n\n#include <Uefi.h>\n")
    foreach(Page IN LISTS PAGES)
      get_filename_component(Name ${Page} NAME_WE)
      string(SUBSTRING ${Name} 0 1 First)
      string(TOUPPER ${First} First)
      string(SUBSTRING ${Name} 1 -1 Rest)
      file(READ ${Page} Text)
      string(APPEND Output "\ninline constexpr CHAR16  k${First}${Rest}ManualPage[] = uR\"ManualPage(${Text})ManualPage\";\n")
    endforeach()
    file(WRITE ${HEADER}.tmp "${Output}")
    file(COPY_FILE ${HEADER}.tmp ${HEADER} ONLY_IF_DIFFERENT)
    file(REMOVE ${HEADER}.tmp)
  elseif(MODE STREQUAL "lint")
    foreach(Page IN LISTS PAGES)
      check_page(${Page})
      execute_process(COMMAND ${MANDOC} -Tlint -W warning ${Page} ERROR_VARIABLE Messages OUTPUT_VARIABLE Messages)
      # The third field of a shell page's title is its one-line description,
      # where troff expects a date; mandoc then uses it verbatim, which is
      # what the shell's format wants.
      string(REGEX REPLACE "[^\n]*WARNING: cannot parse date, using it verbatim[^\n]*\n?" "" Messages "${Messages}")
      if(NOT Messages STREQUAL "")
        message(SEND_ERROR "${Messages}")
      endif()
    endforeach()
  endif()
  return()
endif()

set(ShellManualPagesScript ${CMAKE_CURRENT_LIST_FILE})
find_program(ShellMandoc mandoc)

function(shell_manual_pages Library)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "PAGES")
  set(Header ${CMAKE_CURRENT_BINARY_DIR}/Generated/${Library}ManualPages.h)
  set(Pages "")
  foreach(Page IN LISTS ARG_PAGES)
    list(APPEND Pages ${CMAKE_CURRENT_SOURCE_DIR}/${Page})
  endforeach()
  add_custom_command(OUTPUT ${Header}
    COMMAND ${CMAKE_COMMAND} -DMODE=generate -DHEADER=${Header} "-DPAGES=${Pages}" -P ${ShellManualPagesScript}
    DEPENDS ${Pages} ${ShellManualPagesScript}
    COMMENT "Manual pages of ${Library}"
    VERBATIM)
  if(VORL_FLAVOUR STREQUAL "host")
    if(ShellMandoc)
      add_test(NAME ${Library}.ManualPages
               COMMAND ${CMAKE_COMMAND} -DMODE=lint -DMANDOC=${ShellMandoc} "-DPAGES=${Pages}" -P ${ShellManualPagesScript})
    else()
      message(STATUS "mandoc not found: the manual pages of ${Library} are not linted")
    endif()
  endif()
  set(${Library}_MANUAL_HEADER ${Header} PARENT_SCOPE)
endfunction()

# The generated header's folder, for every target vorl_library made.
function(shell_manual_pages_include Library)
  foreach(Target IN ITEMS ${Library} ${Library}_X64 ${Library}_IA32)
    if(TARGET ${Target})
      target_include_directories(${Target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/Generated)
    endif()
  endforeach()
endfunction()
