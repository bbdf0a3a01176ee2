# The user's documents agree with the program on the facts that can drift:
#   cmake -DBIN=<dmatrix> -DTOP=<source tree> -DVERSION=<project version> -P docs_test.cmake
#   cmake ... -DBUILD=<build folder> -DMANDIR=<dir> -DDOCDIR=<dir> -P docs_test.cmake
# (the build's folders of manual pages and documents, as GNUInstallDirs
# has them)
# The documents are README.md, the manual page and the Windows archives'
# README.txt pages; each must
#   - name the program's version as "dmatrix VERSION", and name no other
#     version of dmatrix (the Markdown files of docs/ and bench/ are held
#     to that too), which is also what BIN --version prints;
#   - list every sentence of the catalog, src/catalog.hpp, with its
#     English (whose fields must be the Portuguese's), and the README's
#     table of them no other;
#   - in the README, show each example notice after the command that makes
#     its coord.txt, as the program prints it for that file;
#   - show example/coord.txt and the dmatrix.txt that BIN writes from it,
#     line for line (indented by four blanks, but raw in the manual page),
#     the README that dmatrix.txt twice (the quick start's output too);
#   - end no sentence or item with a doubled point (a point inside the
#     quoted text and one after it);
# and
#   - the Windows pages underline their title with as many '=' as it has
#     characters, whatever the version, and name no file that their
#     archive does not hold (but for the files a run reads and writes);
#   - the words that BIN --help glosses are words of the program's texts,
#     every kind of notice and every bound of the room warning among them,
#     and the manual page glosses them the same;
#   - the README's quick start fetches the package lists before it
#     installs a package;
#   - with BUILD, the manual page that cmake --install and the Debian
#     package install names the README where each of them puts it.
# Every mismatch is listed; any fails the test.
cmake_minimum_required(VERSION 3.20)

# The Windows pages are checked as each archive ships them, filled in from
# their one template.
include("${TOP}/packaging/windows_page.cmake")
include("${TOP}/packaging/catalog.cmake")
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

# pop_line(TEXT LINE): LINE is set to the first line of the variable
# TEXT, which keeps what follows that line's line feed.
function(pop_line text line)
  string(FIND "${${text}}" "\n" end)
  if(end LESS 0)
    set(${line} "${${text}}" PARENT_SCOPE)
    set(${text} "" PARENT_SCOPE)
  else()
    string(SUBSTRING "${${text}}" 0 ${end} first)
    math(EXPR end "${end} + 1")
    string(SUBSTRING "${${text}}" ${end} -1 after)
    set(${line} "${first}" PARENT_SCOPE)
    set(${text} "${after}" PARENT_SCOPE)
  endif()
endfunction()

# joined_fonts(VAR): the manual page's text in VAR with each line of a
# macro that alternates two fonts (.BR, .IR, ...) made the text it shows:
# its arguments joined with no blank between them.  (The text holds
# semicolons, so no CMake list carries its lines.)
function(joined_fonts var)
  set(rest "${${var}}")
  set(done "")
  while(NOT rest STREQUAL "")
    pop_line(rest line)
    if(line MATCHES "^\\.(BR|RB|IR|RI|BI|IB) ")
      string(SUBSTRING "${line}" 4 -1 arguments)
      set(line "")
      while(TRUE)
        string(REGEX REPLACE "^ +" "" arguments "${arguments}")
        if(arguments STREQUAL "")
          break()
        endif()
        if(arguments MATCHES "^\"(([^\"]|\"\")*)\"?")
          set(piece "${CMAKE_MATCH_1}")
          string(REPLACE "\"\"" "\"" piece "${piece}")
        else()
          string(REGEX MATCH "^[^ ]+" piece "${arguments}")
          set(CMAKE_MATCH_0 "${piece}")
        endif()
        string(LENGTH "${CMAKE_MATCH_0}" length)
        string(SUBSTRING "${arguments}" ${length} -1 arguments)
        string(APPEND line "${piece}")
      endwhile()
    endif()
    string(APPEND done "${line}\n")
  endwhile()
  set(${var} "${done}" PARENT_SCOPE)
endfunction()

# The text of a document with its markup taken off where it could split a
# message: the manual page's font escapes, its escaped characters and the
# macro names and quotes around highlighted words; then every run of white
# space (line breaks among it) one blank.
# Made once for each document: the test asks for it often.
function(flat_text document out)
  document_path("${document}" path)
  string(MD5 key "${path}")
  get_property(made GLOBAL PROPERTY "flat_${key}" SET)
  if(made)
    get_property(text GLOBAL PROPERTY "flat_${key}")
    set(${out} "${text}" PARENT_SCOPE)
    return()
  endif()
  file(READ "${path}" text)
  if(document MATCHES "\\.1$")
    joined_fonts(text)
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
  set_property(GLOBAL PROPERTY "flat_${key}" "${text}")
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

# The catalog of src/catalog.hpp, every sentence the program prints: each
# one's Portuguese and its English in every document, and the same fields
# in both.
dmatrix_catalog()
set(count 0)
foreach(id IN LISTS dmatrix_catalog_ids)
  math(EXPR count "${count} + 1")
  set(pt "${dmatrix_catalog_pt_${id}}")
  set(en "${dmatrix_catalog_en_${id}}")
  string(REGEX MATCHALL "{[a-z_]+}" pt_fields "${pt}")
  string(REGEX MATCHALL "{[a-z_]+}" en_fields "${en}")
  list(SORT pt_fields)
  list(SORT en_fields)
  if(NOT pt_fields STREQUAL en_fields)
    string(APPEND problems "  src/catalog.hpp: ${id} has the fields ${pt_fields} in Portuguese, ${en_fields} in English\n")
  endif()
  foreach(document IN LISTS documents)
    needle_in("${document}" "${pt}" "${id} text")
    needle_in("${document}" "${en}" "English of ${id}")
  endforeach()
endforeach()
if(count EQUAL 0)
  string(APPEND problems "  src/catalog.hpp: no sentences found\n")
endif()
# And the README's table of them holds no sentence that the catalog has
# not: a row left behind when a sentence changed.
set(known "")
foreach(id IN LISTS dmatrix_catalog_ids)
  string(APPEND known "\n${dmatrix_catalog_pt_${id}}\n")
endforeach()
file(READ "${TOP}/README.md" table)
past(table "| Portuguese | English |\n|---|---|\n")
while(table MATCHES "^\\| `([^`]*)` \\|[^\n]*\n")
  set(row "${CMAKE_MATCH_1}")
  past(table "${CMAKE_MATCH_0}")
  string(REPLACE "\\|" "|" row "${row}")
  string(FIND "${known}" "\n${row}\n" found)
  if(found LESS 0)
    string(APPEND problems "  README.md: the table of sentences lists \"${row}\", which the catalog has not\n")
  endif()
endwhile()

# The README's example notices: each is shown after the command that
# makes its coord.txt (printf '...' > coord.txt; dmatrix), and is what the
# program prints on standard error for that file.
file(READ "${TOP}/README.md" readme)
string(REPLACE "\r\n" "\n" readme "${readme}")
# (The notices hold semicolons, so no CMake list carries them.)
set(shown_count 0)
set(text "${readme}")
while(TRUE)
  string(REGEX MATCH "\n    Arquivo de dados \\[coord.txt\\] [a-z][^\n]*" notice "${text}")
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

# No doubled point ending a sentence or an item: a point inside a quoted
# or highlighted text and another after it ("valem 0.." in the manual
# page's list, once).  An ellipsis is three points, and ../ a path.
foreach(document IN LISTS documents)
  flat_text("${document}" text)
  string(REGEX MATCH "[^.][.][.]([^./][^\n]?[^\n]?[^\n]?[^\n]?[^\n]?|$)" doubled "${text}")
  if(NOT doubled STREQUAL "")
    string(APPEND problems "  ${document}: a doubled point, \"${doubled}\"\n")
  endif()
endforeach()

# The Windows pages: the title's underline, for a version as short and as
# long as any, and the files they name.  A page names only what its
# archive holds (dmatrix_zip_files, which packaging.cmake ships), what a
# run reads and writes, the archives themselves, and the two files that
# its batch example sends the output to.
set(cited_ok ${dmatrix_zip_files} dmatrix.txt messages.txt notice.txt)
foreach(bits 32 64)
  foreach(version "${VERSION}" "1.0.0" "12.345.6789")
    set(page "${pages}/title-${bits}-${version}.txt")
    dmatrix_windows_page(${bits} "${version}" "${page}")
    file(STRINGS "${page}" top LIMIT_COUNT 2)
    list(GET top 0 title)
    list(GET top 1 rule)
    string(LENGTH "${title}" title_length)
    string(LENGTH "${rule}" rule_length)
    if(NOT title MATCHES "^dmatrix ${version} " OR NOT rule MATCHES "^=+$" OR NOT title_length EQUAL rule_length)
      string(APPEND problems "  the ${bits}-bit Windows page of ${version}: the title \"${title}\" underlined by \"${rule}\"\n")
    endif()
  endforeach()
  file(READ "${pages}/README-win${bits}.txt" text)
  # File names (a letter first, a known extension) and paths of the tree.
  string(REGEX MATCHALL "[A-Za-z][A-Za-z0-9_.-]*[.](txt|md|exe|zip|gz|html|pdf|in|cmake|sh|py|cpp|hpp)" named "${text}")
  string(REGEX MATCHALL "(docs|bench|src|tests|packaging|example)/" folders "${text}")
  foreach(name IN LISTS named folders)
    if(NOT name IN_LIST cited_ok AND NOT name MATCHES "^dmatrix-${VERSION}-win(32|64)[.]zip$")
      string(APPEND problems "  README-win${bits}.txt: names ${name}, which its archive does not hold\n")
    endif()
  endforeach()
  # And its list of the folder's files is the archive's, in any order.
  string(REGEX MATCH "WHAT IS IN THIS FOLDER\n\n(    [^\n]+\n)+" listed "${text}")
  string(REGEX MATCHALL "\n    [^ \n]+" listed "${listed}")
  string(REPLACE "\n    " "" listed "${listed}")
  list(SORT listed)
  set(held ${dmatrix_zip_files})
  list(SORT held)
  if(NOT listed STREQUAL held)
    string(APPEND problems "  README-win${bits}.txt: lists ${listed} in its folder, which holds ${held}\n")
  endif()
endforeach()

# The English of the messages' words: each Portuguese word that --help
# glosses is a word of a text the program prints (the string literals of
# src/, but for the help's own in main.cpp), and the manual page gives
# each line of the gloss, as its table shows it.
execute_process(COMMAND "${BIN}" --help RESULT_VARIABLE status OUTPUT_VARIABLE help ERROR_QUIET)
string(REPLACE "\r\n" "\n" help "${help}")
file(GLOB sources "${TOP}/src/*.cpp" "${TOP}/src/*.hpp")
list(REMOVE_ITEM sources "${TOP}/src/main.cpp")
set(literals " ")
foreach(source IN LISTS sources)
  file(READ "${source}" code)
  string(REGEX REPLACE "//[^\n]*" "" code "${code}")
  string(REGEX REPLACE "'(\\\\.|[^'\\\\])'" "" code "${code}")
  while(TRUE)
    string(REGEX MATCH "\"([^\"\\\\]|\\\\.)*\"" piece "${code}")
    if(piece STREQUAL "")
      break()
    endif()
    past(code "${piece}")
    string(APPEND literals "${piece} ")
  endwhile()
endforeach()
string(REGEX REPLACE "\\\\." " " literals "${literals}")  # \n and the like are no letters
string(REGEX REPLACE "[^A-Za-z]+" " " literals "${literals}")
flat_text(packaging/dmatrix.1 page)
string(FIND "${help}" "In English:\n" at)
set(rows 0)
if(at LESS 0)
  string(APPEND problems "  ${BIN} --help: no English of the messages' words (\"In English:\")\n")
else()
  past(help "In English:\n")
  # Each kind of notice and each bound of the room warning has its words
  # glossed.
  foreach(words "mal formado" "incompleto" "com valor fora do alcance" "com linhas fora do padrao"
                "com pontos longe da origem" "com n alem dos dados" "mais numeros que"
                "livres no disco" "o maior arquivo que" "limite de tamanho de arquivo")
    string(FIND "${help}" "${words}" glossed)
    if(glossed LESS 0)
      string(APPEND problems "  ${BIN} --help: no English of \"${words}\"\n")
    endif()
  endforeach()
  while(help MATCHES "^  ([^\n]*[^ \n])  +([^ \n][^\n]*)\n")
    set(portuguese "${CMAKE_MATCH_1}")
    set(english "${CMAKE_MATCH_2}")
    past(help "${CMAKE_MATCH_0}")
    math(EXPR rows "${rows} + 1")
    string(REGEX MATCHALL "[A-Za-z]+" words "${portuguese}")
    foreach(word IN LISTS words)
      string(FIND "${literals}" " ${word} " found)
      if(found LESS 0)
        string(APPEND problems "  ${BIN} --help: glosses \"${word}\" (${portuguese}), no word of the program's texts\n")
      endif()
    endforeach()
    needle_in(packaging/dmatrix.1 "${portuguese} ${english}" "gloss of the --help")
  endwhile()
  if(rows EQUAL 0)
    string(APPEND problems "  ${BIN} --help: no line of the gloss after \"In English:\"\n")
  endif()
endif()

# The quick start runs on a machine whose package lists were never
# fetched: apt-get update before the first apt-get install.
set(quick "${readme}")
past(quick "\n## Quick start\n")
string(FIND "${quick}" "\n## " end)
string(SUBSTRING "${quick}" 0 ${end} quick)
string(FIND "${quick}" "apt-get install" install_at)
string(FIND "${quick}" "apt-get update" update_at)
if(install_at GREATER_EQUAL 0 AND (update_at LESS 0 OR update_at GREATER install_at))
  string(APPEND problems "  README.md: the quick start runs apt-get install without apt-get update before it\n")
endif()

# The manual page as each way of installing puts it: its SEE ALSO names the
# README where that install put it, and the README is there.  Both
# installs stay in a folder of the test's, whatever the build's folders
# (cmake --install under a DESTDIR of its own too), and the build's
# install_manifest.txt, which a real install left for its undoing, is
# kept as it was.
if(DEFINED BUILD)
  find_program(GZIP gzip)
  set(scratch "${CMAKE_CURRENT_BINARY_DIR}/docs-test-install")
  file(REMOVE_RECURSE "${scratch}")
  set(manifest "${BUILD}/install_manifest.txt")
  if(EXISTS "${manifest}")
    file(READ "${manifest}" kept_manifest)
  endif()

  # installed_page(WHAT ROOT PREFIX): a problem unless the page installed
  # under ROOT (a DESTDIR, or an unpacked package) with PREFIX names the
  # README of that install, and the README is there, the tree's.
  function(installed_page what root prefix)
    foreach(dir MANDIR DOCDIR)
      if(IS_ABSOLUTE "${${dir}}")
        set(${dir}_at "${${dir}}")
      else()
        set(${dir}_at "${prefix}/${${dir}}")
      endif()
    endforeach()
    # A build without gzip installs the page and the README as they are.
    file(GLOB page "${root}${MANDIR_at}/man1/dmatrix.1*")
    set(readme_at "${DOCDIR_at}/README.md")
    if(page MATCHES "[.]gz$" AND GZIP)
      execute_process(COMMAND "${GZIP}" -dc "${page}" OUTPUT_VARIABLE text RESULT_VARIABLE status)
      string(APPEND readme_at ".gz")
      set(source "${BUILD}/README.md.gz")
    elseif(page MATCHES "[.]1$")
      file(READ "${page}" text)
      set(source "${TOP}/README.md")
    else()
      set(problems "${problems}  ${what}: no manual page in ${root}${MANDIR_at}/man1 to read\n" PARENT_SCOPE)
      return()
    endif()
    if(NOT text MATCHES "\n[.]SH \"SEE ALSO\"\n([.]\\\\\"[^\n]*\n)*[.]IR ([^\n]*) ,\n")
      set(problems "${problems}  ${what}: the manual page's SEE ALSO names no file\n" PARENT_SCOPE)
      return()
    endif()
    set(named "${CMAKE_MATCH_2}")
    string(REPLACE "\\-" "-" named "${named}")
    string(REPLACE "\\ " " " named "${named}")
    string(REPLACE "\\(dq" "\"" named "${named}")
    string(REPLACE "\\e" "\\" named "${named}")
    if(NOT named STREQUAL readme_at)
      set(problems "${problems}  ${what}: the manual page names ${named}, not ${readme_at}\n" PARENT_SCOPE)
    elseif(NOT EXISTS "${root}${named}")
      set(problems "${problems}  ${what}: the manual page names ${named}, which is not installed\n" PARENT_SCOPE)
    else()
      execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${root}${named}" "${source}" RESULT_VARIABLE differ)
      if(NOT differ EQUAL 0)
        set(problems "${problems}  ${what}: ${named} is not the README\n" PARENT_SCOPE)
      endif()
    endif()
  endfunction()

  # cmake --install, with a prefix of its own.
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${scratch}/root"
      "${CMAKE_COMMAND}" --install "${BUILD}" --prefix "${scratch}/prefix"
    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(APPEND problems "  cmake --install ${BUILD}: status ${status}: ${err}\n")
  else()
    installed_page("cmake --install --prefix ${scratch}/prefix" "${scratch}/root" "${scratch}/prefix")
  endif()

  # The Debian package, where the build makes one, unpacked.
  if(EXISTS "${BUILD}/CPackConfig.cmake")
    file(STRINGS "${BUILD}/CPackConfig.cmake" generators REGEX "^set\\(CPACK_GENERATOR \"DEB\"\\)")
  endif()
  if(generators)
    # (Its dependencies, which dpkg-shlibdeps takes seconds to work out,
    # change nothing here.)
    execute_process(COMMAND "${CMAKE_CPACK_COMMAND}" -G DEB -B "${scratch}/deb" -D CPACK_DEBIAN_PACKAGE_SHLIBDEPS=OFF
        WORKING_DIRECTORY "${BUILD}"
      RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
    file(GLOB deb "${scratch}/deb/*.deb")
    if(NOT status EQUAL 0 OR deb STREQUAL "")
      string(APPEND problems "  cpack -G DEB: status ${status}: ${out}${err}\n")
    else()
      file(MAKE_DIRECTORY "${scratch}/unpacked/root")
      execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${deb}" WORKING_DIRECTORY "${scratch}/unpacked")
      file(GLOB data "${scratch}/unpacked/data.tar*")
      execute_process(COMMAND "${CMAKE_COMMAND}" -E tar xf "${data}" WORKING_DIRECTORY "${scratch}/unpacked/root"
        RESULT_VARIABLE status)
      installed_page("the Debian package" "${scratch}/unpacked/root" "/usr")
    endif()
  endif()

  if(DEFINED kept_manifest)
    file(WRITE "${manifest}" "${kept_manifest}")
  else()
    file(REMOVE "${manifest}")
  endif()
  file(REMOVE_RECURSE "${scratch}")
endif()

if(NOT problems STREQUAL "")
  message(FATAL_ERROR "The documents disagree with the program:\n${problems}")
endif()
message(STATUS "README.md, the manual page and the Windows pages agree with version ${VERSION}, "
  "the ${count} sentences of src/catalog.hpp, the README's example notices and the example's dmatrix.txt; "
  "the Windows pages' titles and files, the gloss of --help, the quick start's package lists and "
  "the installed manual page's README hold")
