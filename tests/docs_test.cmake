# The user's documents agree with the program on the facts that can drift:
#   cmake -DBIN=<dmatrix> -DTOP=<source tree> -DVERSION=<project version> -P docs_test.cmake
# The documents are README.md, the manual page and the Windows archives'
# README.txt pages; each must
#   - name the program's version as "dmatrix VERSION", and name no other
#     version of dmatrix (the Markdown files of docs/ and bench/ are held
#     to that too), which is also what BIN --version prints;
#   - carry every line of every message text of src/fail.hpp, and the
#     notice's first and last words (the README and the manual page every
#     phrase and hint of the notice too);
#   - in the README, show each example notice after the command that makes
#     its coord.txt, as the program prints it for that file;
#   - show example/coord.txt and the dmatrix.txt that BIN writes from it,
#     line for line (indented by four blanks, but raw in the manual page),
#     the README that dmatrix.txt twice (the quick start's output too).
# Every mismatch is listed; any fails the test.
cmake_minimum_required(VERSION 3.20)

# The Windows pages are checked as each archive ships them, filled in from
# their one template.
include("${TOP}/packaging/windows_page.cmake")
set(pages "${CMAKE_CURRENT_BINARY_DIR}/docs-test-pages")
file(REMOVE_RECURSE "${pages}")
dmatrix_windows_page(32 "${VERSION}" "${pages}/README-win32.txt")
dmatrix_windows_page(64 "${VERSION}" "${pages}/README-win64.txt")
set(documents README.md packaging/dmatrix.1 "${pages}/README-win32.txt" "${pages}/README-win64.txt")
set(problems "")

# A document's path: from the top of the tree, or a page made above.
function(document_path document out)
  if(IS_ABSOLUTE "${document}")
    set(${out} "${document}" PARENT_SCOPE)
  else()
    set(${out} "${TOP}/${document}" PARENT_SCOPE)
  endif()
endfunction()

# The text of a document with its markup taken off where it could split a
# message: the manual page's font escapes, its escaped characters and the
# macro names and quotes around highlighted words; then every run of white
# space (line breaks among it) one blank.
function(flat_text document out)
  document_path("${document}" path)
  file(READ "${path}" text)
  if(document MATCHES "\\.1$")
    string(REGEX REPLACE "\\\\f[BIRP]" "" text "${text}")
    string(REPLACE "\\-" "-" text "${text}")
    string(REPLACE "\\(aq" "'" text "${text}")
    string(REPLACE "\\(dq" "\"" text "${text}")
    string(REPLACE "\\&" "" text "${text}")
    string(REPLACE "\\c" "" text "${text}")
    string(REPLACE "\\e" "\\" text "${text}")
    string(REGEX REPLACE "(^|\n)\\.[A-Z]+( |\n)" "\\1" text "${text}")
    string(REPLACE "\"" "" text "${text}")
  endif()
  string(REGEX REPLACE "[ \t\r\n]+" " " text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# needle_in DOCUMENT TEXT WHAT: a problem unless the flat text of DOCUMENT
# holds TEXT (its white space made single blanks too).
function(needle_in document needle what)
  flat_text("${document}" haystack)
  string(REGEX REPLACE "[ \t\r\n]+" " " needle "${needle}")
  string(STRIP "${needle}" needle)
  string(FIND "${haystack}" "${needle}" at)
  if(at LESS 0)
    set(problems "${problems}  ${document}: no ${what} \"${needle}\"\n" PARENT_SCOPE)
  endif()
endfunction()

# block_in DOCUMENT FILE WHAT [TIMES]: a problem unless DOCUMENT shows the
# lines of FILE (its CR LF ends read as line ends), one after the other, at
# least TIMES times (once by default).
function(block_in document file what)
  set(times 1)
  if(ARGC GREATER 3)
    set(times ${ARGV3})
  endif()
  file(READ "${file}" lines)
  string(REPLACE "\r\n" "\n" lines "${lines}")
  string(REGEX REPLACE "\n$" "" lines "${lines}")
  document_path("${document}" path)
  file(READ "${path}" text)
  string(REPLACE "\r\n" "\n" text "${text}")
  if(document MATCHES "\\.1$")
    set(block "\n${lines}\n")
  else()
    string(REPLACE "\n" "\n    " block "\n${lines}")
    set(block "${block}\n")
  endif()
  set(found 0)
  string(LENGTH "${block}" length)
  while(found LESS times)
    string(FIND "${text}" "${block}" at)
    if(at LESS 0)
      break()
    endif()
    math(EXPR found "${found} + 1")
    math(EXPR at "${at} + ${length} - 1")  # the block's last line end may begin the next
    string(SUBSTRING "${text}" ${at} -1 text)
  endwhile()
  if(found LESS times)
    set(problems "${problems}  ${document}: ${what} not shown as it is (${found} of ${times} times)\n" PARENT_SCOPE)
  endif()
endfunction()

# past(VAR MATCH): the text in VAR from just after the first MATCH in it.
function(past var match)
  string(FIND "${${var}}" "${match}" at)
  string(LENGTH "${match}" length)
  math(EXPR at "${at} + ${length}")
  string(SUBSTRING "${${var}}" ${at} -1 rest)
  set(${var} "${rest}" PARENT_SCOPE)
endfunction()

# The version.
foreach(document IN LISTS documents)
  needle_in("${document}" "dmatrix ${VERSION}" "version")
endforeach()
file(GLOB markdown "${TOP}/docs/*.md" "${TOP}/bench/*.md")
foreach(path IN LISTS markdown)
  file(RELATIVE_PATH document "${TOP}" "${path}")
  list(APPEND versioned "${document}")
endforeach()
foreach(document IN LISTS documents versioned)
  document_path("${document}" path)
  file(READ "${path}" text)
  string(REGEX MATCHALL "dmatrix[ _-][0-9]+\\.[0-9]+\\.[0-9]+" named "${text}")
  foreach(name IN LISTS named)
    string(REGEX REPLACE "^dmatrix[ _-]" "" number "${name}")
    if(NOT number STREQUAL VERSION)
      string(APPEND problems "  ${document}: names ${name}, not version ${VERSION}\n")
    endif()
  endforeach()
endforeach()

# What the program itself says its version is, where it answers
# --version (status 0), in a folder of its own: the documents' version.
set(scratch "${CMAKE_CURRENT_BINARY_DIR}/docs-test-version")
file(REMOVE_RECURSE "${scratch}")
file(MAKE_DIRECTORY "${scratch}")
execute_process(COMMAND "${BIN}" --version WORKING_DIRECTORY "${scratch}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_QUIET)
file(REMOVE_RECURSE "${scratch}")
string(REPLACE "\r\n" "\n" out "${out}")
if(status EQUAL 0 AND NOT out STREQUAL "dmatrix ${VERSION}\n")
  string(APPEND problems "  ${BIN} --version: \"${out}\", not \"dmatrix ${VERSION}\"\n")
endif()

# The texts of src/fail.hpp, each a constant made of string literals,
# line by line: the messages (msg_), the first words of the notices and
# the notice of arguments in every document; the notice's other phrases
# (note_) and its hints (hint_) in the README and the manual page, which
# give every part of the notice.
file(READ "${TOP}/src/fail.hpp" header)
string(REGEX REPLACE "//[^\n]*" "" rest "${header}")  # the comments' quotes are no texts
set(count 0)
set(everywhere msg_ note_malformed note_short note_out_of_range note_arguments note_unread)
while(TRUE)
  string(REGEX MATCH "std::string_view ([a-z0-9_]+) =([^;]*);" declaration "${rest}")
  if(declaration STREQUAL "")
    break()
  endif()
  set(name "${CMAKE_MATCH_1}")
  set(body "${CMAKE_MATCH_2}")
  past(rest "${declaration}")
  # The literals of the body, joined.
  set(literal "")
  while(TRUE)
    string(REGEX MATCH "\"([^\"\\]|\\\\.)*\"" piece "${body}")
    if(piece STREQUAL "")
      break()
    endif()
    past(body "${piece}")
    string(REGEX REPLACE "^\"|\"$" "" piece "${piece}")
    string(APPEND literal "${piece}")
  endwhile()
  string(REPLACE "\\\"" "\"" literal "${literal}")
  string(REPLACE "\\n" "\n" literal "${literal}")
  string(REPLACE "\\\\" "\\" literal "${literal}")
  math(EXPR count "${count} + 1")
  set(where README.md packaging/dmatrix.1)
  foreach(prefix IN LISTS everywhere)
    if(name MATCHES "^${prefix}")
      set(where ${documents})
    endif()
  endforeach()
  while(NOT literal STREQUAL "")
    string(FIND "${literal}" "\n" end)
    if(end LESS 0)
      set(piece "${literal}")
      set(literal "")
    else()
      string(SUBSTRING "${literal}" 0 ${end} piece)
      math(EXPR end "${end} + 1")
      string(SUBSTRING "${literal}" ${end} -1 literal)
    endif()
    string(STRIP "${piece}" piece)
    if(NOT piece STREQUAL "")
      foreach(document IN LISTS where)
        needle_in("${document}" "${piece}" "${name} text")
      endforeach()
    endif()
  endwhile()
endwhile()
if(count EQUAL 0)
  string(APPEND problems "  src/fail.hpp: no message texts found\n")
endif()

# The README's example notices: each is shown after the command that
# makes its coord.txt (printf '...' > coord.txt; dmatrix), and is what the
# program prints on standard error for that file.
file(READ "${TOP}/README.md" readme)
string(REPLACE "\r\n" "\n" readme "${readme}")
# (The notices hold semicolons, so no CMake list carries them.)
set(shown_count 0)
set(text "${readme}")
while(TRUE)
  string(REGEX MATCH "\n    Arquivo de dados \\[coord.txt\\] (mal formado|incompleto|com valor fora do alcance)[^\n]*" notice "${text}")
  if(notice STREQUAL "")
    break()
  endif()
  math(EXPR shown_count "${shown_count} + 1")
  past(text "${notice}")
endwhile()
set(example_count 0)
set(scratch "${CMAKE_CURRENT_BINARY_DIR}/docs-test-notice")
set(text "${readme}")
while(TRUE)
  string(REGEX MATCH "\n    \\$ printf '([^'\n]*)' > coord.txt; dmatrix\n[ ]*\n    (Arquivo de dados [^\n]*)" example "${text}")
  if(example STREQUAL "")
    break()
  endif()
  set(coord "${CMAKE_MATCH_1}")
  set(notice "${CMAKE_MATCH_2}")
  math(EXPR example_count "${example_count} + 1")
  past(text "${example}")
  set(command "printf '${coord}'")
  string(REPLACE "\\n" "\n" coord "${coord}")
  file(REMOVE_RECURSE "${scratch}")
  file(MAKE_DIRECTORY "${scratch}")
  file(WRITE "${scratch}/coord.txt" "${coord}")
  execute_process(COMMAND "${BIN}" WORKING_DIRECTORY "${scratch}"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(REPLACE "\r\n" "\n" err "${err}")
  if(NOT err STREQUAL "\n${notice}\n")
    string(APPEND problems "  README.md: the notice shown for ${command} is not the one printed:\n    ${err}\n")
  endif()
endwhile()
if(NOT shown_count EQUAL example_count OR example_count EQUAL 0)
  string(APPEND problems "  README.md: ${shown_count} notices shown, ${example_count} of them after the command that makes their coord.txt\n")
endif()
file(REMOVE_RECURSE "${scratch}")

# The example, and the file the program writes from it.
set(scratch "${CMAKE_CURRENT_BINARY_DIR}/docs-test-run")
file(REMOVE_RECURSE "${scratch}")
file(MAKE_DIRECTORY "${scratch}")
file(COPY "${TOP}/example/coord.txt" DESTINATION "${scratch}")
execute_process(COMMAND "${BIN}" WORKING_DIRECTORY "${scratch}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT out STREQUAL "" OR NOT err STREQUAL "" OR NOT EXISTS "${scratch}/dmatrix.txt")
  string(APPEND problems "  ${BIN} on example/coord.txt: status ${status}, output \"${out}\", errors \"${err}\"\n")
else()
  foreach(document IN LISTS documents)
    block_in("${document}" "${TOP}/example/coord.txt" "example/coord.txt")
    block_in("${document}" "${scratch}/dmatrix.txt" "the dmatrix.txt of example/coord.txt")
  endforeach()
  # The README shows it twice: after the quick start's first command and
  # with the two files.
  block_in(README.md "${scratch}/dmatrix.txt" "the dmatrix.txt of example/coord.txt" 2)
endif()
file(REMOVE_RECURSE "${scratch}")

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "The documents disagree with the program:\n${problems}")
endif()
message(STATUS "README.md, the manual page and the Windows pages agree with version ${VERSION}, "
  "the ${count} texts of src/fail.hpp, the README's example notices and the example's dmatrix.txt")
