# The manual page, installed by the install itself (cmake --install, and
# cpack, which installs the same way into a folder of its own): its SEE
# ALSO names the README where this install puts it, and that place is
# known only now, since cmake --install --prefix DIR moves it and the
# Debian package installs under /usr whatever prefix the build was given.
# The page in the tree names the Debian package's README; here that name
# becomes this install's, and the page is compressed as the README is.
#
# Set before it is included (packaging.cmake does, in the install script):
#   dmatrix_page     the page in the tree
#   dmatrix_work     a folder of the build for the page made here
#   dmatrix_gzip     gzip, or empty: the page and the README then go as
#                    they are, README.md and not README.md.gz
#   dmatrix_mandir   the manual pages' folder, dmatrix_docdir the README's:
#                    as GNUInstallDirs has them, from the prefix or absolute
# It runs in the install script's own scope, where file(INSTALL) adds to
# the list of files installed; so no function, and every name its own.
set(dmatrix_debian_readme "/usr/share/doc/dmatrix/README.md.gz")

foreach(dmatrix_dir mandir docdir)
  if(IS_ABSOLUTE "${dmatrix_${dmatrix_dir}}")
    set(dmatrix_${dmatrix_dir}_here "${dmatrix_${dmatrix_dir}}")
  else()
    set(dmatrix_${dmatrix_dir}_here "${CMAKE_INSTALL_PREFIX}/${dmatrix_${dmatrix_dir}}")
  endif()
endforeach()
set(dmatrix_readme "${dmatrix_docdir_here}/README.md")
if(dmatrix_gzip)
  string(APPEND dmatrix_readme ".gz")
endif()

file(READ "${dmatrix_page}" dmatrix_text)
set(dmatrix_line "\n.IR ${dmatrix_debian_readme} ,\n")
string(FIND "${dmatrix_text}" "${dmatrix_line}" dmatrix_at)
if(dmatrix_at LESS 0)
  message(FATAL_ERROR "${dmatrix_page}: its SEE ALSO no longer names ${dmatrix_debian_readme}")
endif()
# The path as one argument of the macro, in roff: a backslash, a minus and
# a quote as roff writes them, a blank one that is never stretched.
set(dmatrix_name "${dmatrix_readme}")
string(REPLACE "\\" "\\e" dmatrix_name "${dmatrix_name}")
string(REPLACE "-" "\\-" dmatrix_name "${dmatrix_name}")
string(REPLACE "\"" "\\(dq" dmatrix_name "${dmatrix_name}")
string(REPLACE " " "\\ " dmatrix_name "${dmatrix_name}")
string(REPLACE "${dmatrix_line}" "\n.IR ${dmatrix_name} ,\n" dmatrix_text "${dmatrix_text}")

# A folder for each place installed to, so that two installs at once
# (cpack and cmake --install, say) share no file.
string(MD5 dmatrix_place "$ENV{DESTDIR}${dmatrix_mandir_here}")
set(dmatrix_made "${dmatrix_work}/${dmatrix_place}")
file(MAKE_DIRECTORY "${dmatrix_made}")
file(WRITE "${dmatrix_made}/dmatrix.1" "${dmatrix_text}")
set(dmatrix_installed "${dmatrix_made}/dmatrix.1")
if(dmatrix_gzip)
  # Without a name or time stamp, as the README and the changelog are.
  execute_process(COMMAND "${dmatrix_gzip}" -9 -n -c dmatrix.1 WORKING_DIRECTORY "${dmatrix_made}"
    OUTPUT_FILE "${dmatrix_made}/dmatrix.1.gz" RESULT_VARIABLE dmatrix_status)
  if(NOT dmatrix_status EQUAL 0)
    message(FATAL_ERROR "${dmatrix_gzip}: the manual page could not be compressed (${dmatrix_status})")
  endif()
  set(dmatrix_installed "${dmatrix_made}/dmatrix.1.gz")
endif()
file(INSTALL DESTINATION "${dmatrix_mandir_here}/man1" TYPE FILE FILES "${dmatrix_installed}")
