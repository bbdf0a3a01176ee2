# Packaging, included from the top-level CMakeLists.txt once the tool's
# target is defined: relative paths are from the top of the tree.
# cmake --install puts the tool, its manual page dmatrix(1), the README,
# the license and the changelog in the usual places; on Linux, `cpack -G
# DEB` in the build folder makes a Debian package of the same files.  In a
# Windows build folder, `cpack -G ZIP` makes dmatrix-<version>-win32.zip or
# -win64.zip, the license in it as LICENSE.txt.
include(GNUInstallDirs)
if(WIN32)
  # Side by side with the README and the example (see below).
  install(TARGETS dmatrix RUNTIME DESTINATION .)
else()
  install(TARGETS dmatrix RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

set(CPACK_PACKAGE_NAME dmatrix)
set(CPACK_PACKAGE_VENDOR "dmatrix developers")
set(CPACK_PACKAGE_CONTACT "dmatrix developers <dmatrix@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pairwise distances of a list of points in the plane")
set(CPACK_STRIP_FILES ON)

if(NOT WIN32)
  # Manual pages and documents are shipped compressed, as Debian ships
  # them, and without a time stamp so that the package is the same bytes
  # from one build to the next; as they are where there is no gzip.
  find_program(DMATRIX_GZIP gzip)
  function(dmatrix_install_compressed source destination)
    get_filename_component(name ${source} NAME)
    if(DMATRIX_GZIP)
      add_custom_command(
        OUTPUT ${name}.gz
        COMMAND ${DMATRIX_GZIP} -9 -n -c ${CMAKE_CURRENT_SOURCE_DIR}/${source} > ${name}.gz
        DEPENDS ${source}
        VERBATIM)
      string(MAKE_C_IDENTIFIER "dmatrix_${name}" target)
      add_custom_target(${target} ALL DEPENDS ${name}.gz)
      install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${name}.gz DESTINATION ${destination})
    else()
      install(FILES ${source} DESTINATION ${destination})
    endif()
  endfunction()
  # The manual page is made by the install itself, which alone knows
  # where the README goes that the page names (install_page.cmake).
  install(CODE "set(dmatrix_page [[${CMAKE_CURRENT_SOURCE_DIR}/packaging/dmatrix.1]])
set(dmatrix_work [[${CMAKE_CURRENT_BINARY_DIR}/installed-page]])
set(dmatrix_gzip [[${DMATRIX_GZIP}]])
set(dmatrix_mandir [[${CMAKE_INSTALL_MANDIR}]])
set(dmatrix_docdir [[${CMAKE_INSTALL_DOCDIR}]])
include([[${CMAKE_CURRENT_SOURCE_DIR}/packaging/install_page.cmake]])")
  # The README, which the manual page names for the rest: building,
  # testing, the platforms.
  dmatrix_install_compressed(README.md ${CMAKE_INSTALL_DOCDIR})

  # The license as Debian has it in usr/share/doc/dmatrix/copyright, in the
  # machine-readable format: the holder from the copyright line of LICENSE,
  # and its terms as the license paragraph (Expat is Debian's name for
  # them), each line indented by a blank and an empty one a lone point.
  file(READ LICENSE dmatrix_license)
  string(REGEX MATCH "Copyright \\(c\\) ([^\n]+)" dmatrix_match "${dmatrix_license}")
  set(dmatrix_holder "${CMAKE_MATCH_1}")
  string(FIND "${dmatrix_license}" "Permission is hereby granted" dmatrix_terms_at)
  if(dmatrix_holder STREQUAL "" OR dmatrix_terms_at LESS 0)
    message(FATAL_ERROR "LICENSE: no copyright line or no terms found")
  endif()
  string(SUBSTRING "${dmatrix_license}" ${dmatrix_terms_at} -1 dmatrix_terms)
  string(STRIP "${dmatrix_terms}" dmatrix_terms)
  string(REPLACE "\n\n" "\n.\n" dmatrix_terms "${dmatrix_terms}")
  string(REPLACE "\n" "\n " dmatrix_terms "${dmatrix_terms}")
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: dmatrix
Upstream-Contact: ${CPACK_PACKAGE_CONTACT}

Files: *
Copyright: ${dmatrix_holder}
License: Expat

License: Expat
 ${dmatrix_terms}
")
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # The changelog, in Debian's format, which the package carries as
  # changelog.gz (a native package has no other): its first entry must be
  # this version's.
  file(STRINGS packaging/changelog dmatrix_changelog_top LIMIT_COUNT 1)
  if(NOT dmatrix_changelog_top MATCHES "^dmatrix \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/changelog: the first entry is not version ${PROJECT_VERSION}")
  endif()
  dmatrix_install_compressed(packaging/changelog ${CMAKE_INSTALL_DOCDIR})
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS LICENSE packaging/changelog)
endif()

if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION science)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  # The summary above is the first line of the package description.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "dmatrix reads the points listed in coord.txt in the current directory and
writes the Euclidean distance of every unordered pair to dmatrix.txt, with
its own square-root iteration and number conversions, so that the file has
exactly the same bytes on every platform.")
  # The dependencies are those of the built binary, where dpkg-shlibdeps
  # (from dpkg-dev) can work them out.
  find_program(DMATRIX_SHLIBDEPS dpkg-shlibdeps)
  if(DMATRIX_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  else()
    set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
  endif()
  include(CPack)
elseif(WIN32)
  # One folder to unpack: dmatrix.exe, README.txt, LICENSE.txt and the
  # example coord.txt side by side, so that the program started there at
  # once writes dmatrix.txt beside them.  README.txt is the Windows user's
  # page of this build, filled in from the one template of both programs
  # (windows_page.cmake); it, the license and the example get CR LF line
  # ends, which every Windows editor shows as lines.
  include(${CMAKE_CURRENT_LIST_DIR}/windows_page.cmake)
  function(dmatrix_crlf from to)
    file(READ ${from} content)
    string(REPLACE "\r\n" "\n" content "${content}")
    string(REPLACE "\n" "\r\n" content "${content}")
    file(WRITE ${to} "${content}")
  endfunction()
  set(dmatrix_zip ${CMAKE_CURRENT_BINARY_DIR}/zip)
  math(EXPR dmatrix_bits "${CMAKE_SIZEOF_VOID_P} * 8")
  dmatrix_windows_page(${dmatrix_bits} ${PROJECT_VERSION} ${CMAKE_CURRENT_BINARY_DIR}/windows-page.txt)
  dmatrix_crlf(${CMAKE_CURRENT_BINARY_DIR}/windows-page.txt ${dmatrix_zip}/README.txt)
  dmatrix_crlf(${CMAKE_CURRENT_SOURCE_DIR}/LICENSE ${dmatrix_zip}/LICENSE.txt)
  dmatrix_crlf(${CMAKE_CURRENT_SOURCE_DIR}/example/coord.txt ${dmatrix_zip}/coord.txt)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    packaging/windows_page.cmake packaging/catalog.cmake src/catalog.hpp LICENSE example/coord.txt)
  # The folder holds what the page says it holds (dmatrix_zip_files):
  # the program, installed above, and the three files made here.
  set(dmatrix_zip_texts ${dmatrix_zip_files})
  list(REMOVE_ITEM dmatrix_zip_texts dmatrix.exe)
  list(TRANSFORM dmatrix_zip_texts PREPEND ${dmatrix_zip}/)
  install(FILES ${dmatrix_zip_texts} DESTINATION .)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_PACKAGE_FILE_NAME dmatrix-${PROJECT_VERSION}-win64)
  else()
    set(CPACK_PACKAGE_FILE_NAME dmatrix-${PROJECT_VERSION}-win32)
  endif()
  set(CPACK_GENERATOR ZIP)
  include(CPack)
endif()
