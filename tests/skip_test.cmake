# A test that cannot run here at all, skipped with its reason:
#   cmake -DTEST=<Suite.Name> -DREASON=<why> -P skip_test.cmake
# The reason goes where the tests of this tree leave theirs
# (DMATRIX_SKIP_LOG, see skip_log.cpp), and the line "skipped: ..." on
# standard output tells ctest that the test was skipped
# (SKIP_REGULAR_EXPRESSION).
if(DEFINED ENV{DMATRIX_SKIP_LOG} AND NOT "$ENV{DMATRIX_SKIP_LOG}" STREQUAL "")
  file(WRITE "$ENV{DMATRIX_SKIP_LOG}/${TEST}.txt" "${TEST}: ${REASON}\n")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "skipped: ${REASON}")
