# The Windows user's page, README.txt in each archive, is one text for
# both programs: packaging/README-windows.txt.in, with the few facts that
# differ between the 32-bit and the 64-bit program filled in here.
# Included by packaging.cmake, which ships the page, and by the documents'
# test, which holds both variants to the program.
#
# dmatrix_windows_page(BITS VERSION OUT): writes the page of the BITS-bit
# program (32 or 64) of VERSION to the file OUT, with LF line ends.
set(dmatrix_windows_page_template ${CMAKE_CURRENT_LIST_DIR}/README-windows.txt.in)
include(${CMAKE_CURRENT_LIST_DIR}/catalog.cmake)

# What the archive's one folder holds, and so all the page may send its
# reader to: the program, this page, the license and the example.
# packaging.cmake ships these files; the documents' test holds the page
# to them.
set(dmatrix_zip_files dmatrix.exe README.txt LICENSE.txt coord.txt)

function(dmatrix_windows_page bits version out)
  set(DMATRIX_BITS ${bits})
  set(DMATRIX_VERSION ${version})
  # The title, underlined by as many '=' as it has characters.
  set(DMATRIX_TITLE "dmatrix ${version} for ${bits}-bit Windows")
  string(LENGTH "${DMATRIX_TITLE}" length)
  string(REPEAT "=" ${length} DMATRIX_TITLE_RULE)
  if(bits EQUAL 32)
    set(DMATRIX_WHICH_PROGRAM
"This is the 32-bit program, for 32-bit Windows. It uses the AVX2
vector instructions of the processor where it has them, and plain SSE2
code elsewhere; the result is the same, byte for byte. With AVX2 it
computes three to four times as fast as with SSE2 alone (measured under
Wine). It runs on 64-bit Windows too, but take dmatrix-${version}-win64.zip
there: the 64-bit program is faster, and on processors with AVX-512
faster still. Both write the same dmatrix.txt, byte for byte.")
    set(DMATRIX_MEMORY_LIMIT "
        This 32-bit program also gets it for counts too large for the
        2 GB of memory a 32-bit program has.")
  elseif(bits EQUAL 64)
    set(DMATRIX_WHICH_PROGRAM
"This is the 64-bit program, for 64-bit Windows. It uses the vector
instructions of the processor (AVX-512 or AVX2) where it has them, and
plain SSE2 code elsewhere; the result is the same, byte for byte.")
    set(DMATRIX_MEMORY_LIMIT "")
  else()
    message(FATAL_ERROR "dmatrix_windows_page: no Windows page for a ${bits}-bit program")
  endif()
  # Every sentence the program prints, with its English, from the catalog.
  dmatrix_catalog_text(DMATRIX_CATALOG)
  configure_file(${dmatrix_windows_page_template} ${out} @ONLY)
endfunction()
