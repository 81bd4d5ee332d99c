# Run after the window's part is linked (cmake -P): the part's own code may call only the
# platform functions named in ALLOWED, those that keep no state of the process. The rest (the
# launch's captures, the listed temporary files) hold the program's state, and a copy linked
# into the part would hold none of it: they are reached through the program's table
# (app/window_part.h). A call outside the list fails the build and removes the part.
#   -DNM=nm -DPART=the part -DOBJECTS="the part's objects;its libraries" -DALLOWED="names"
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${NM} -C --undefined-only ${OBJECTS} OUTPUT_VARIABLE undefined ERROR_QUIET)
execute_process(COMMAND ${NM} -C --defined-only ${OBJECTS} OUTPUT_VARIABLE defined ERROR_QUIET)
string(REGEX MATCHALL "platform::[A-Za-z0-9_:]+" calls "${undefined}")
string(REGEX MATCHALL "platform::[A-Za-z0-9_:]+" own "${defined}")
list(REMOVE_DUPLICATES calls)
set(refused)
foreach(call IN LISTS calls)
  string(REGEX REPLACE "^platform::" "" name "${call}")
  if(NOT call IN_LIST own AND NOT name IN_LIST ALLOWED)
    list(APPEND refused "${call}")
  endif()
endforeach()
if(refused)
  file(REMOVE ${PART})
  list(JOIN refused ", " refused)
  message(FATAL_ERROR "The window's part calls ${refused}, which keeps the program's state: "
                      "reach it through the program's table (app/window_part.h).")
endif()
