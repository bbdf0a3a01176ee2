# Run by ctest before and after the tests (CTestCustom.cmake in the build
# folder, written by tests/CMakeLists.txt):
#   cmake -DDIR=<folder> -DMODE=clear -P skip_reasons.cmake
#   cmake -DDIR=<folder> -DMODE=show -P skip_reasons.cmake
# "clear" empties the folder where skipped tests leave their reasons
# (tests/skip_log.cpp); "show" prints them, each reason once with the
# tests it skipped, so that the test command's own output says why a
# test did not run.  Never fails: it only reports.
if(MODE STREQUAL "clear")
  file(REMOVE_RECURSE "${DIR}")
  file(MAKE_DIRECTORY "${DIR}")
  return()
endif()

file(GLOB entries "${DIR}/*.txt")
if(NOT entries)
  return()
endif()
list(SORT entries)
set(reasons "")
foreach(entry IN LISTS entries)
  file(STRINGS "${entry}" line LIMIT_COUNT 1)
  string(FIND "${line}" ": " at)
  if(at LESS 0)
    continue()
  endif()
  string(SUBSTRING "${line}" 0 ${at} test)
  math(EXPR at "${at} + 2")
  string(SUBSTRING "${line}" ${at} -1 reason)
  string(MD5 key "${reason}")
  if(NOT DEFINED tests_${key})
    list(APPEND reasons ${key})
    set(reason_${key} "${reason}")
  endif()
  list(APPEND tests_${key} "${test}")
endforeach()

set(text "Why tests were skipped:\n")
foreach(key IN LISTS reasons)
  list(LENGTH tests_${key} count)
  if(count EQUAL 1)
    set(noun test)
  else()
    set(noun tests)
  endif()
  string(APPEND text "  ${reason_${key}} (${count} ${noun}):\n")
  foreach(test IN LISTS tests_${key})
    string(APPEND text "    ${test}\n")
  endforeach()
endforeach()
# To standard output, after ctest's own summary.
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo_append "\n${text}")
