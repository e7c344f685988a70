# Run by cmake --install (see cmake/Install.cmake): writes share/applications/<id>.desktop
# from content/desktop/skidlark.desktop.in. The Exec line names the installed program by its
# full path, unquoted (every opener reads such a line alike); a prefix with blanks or other
# characters that would need quoting gets the bare name, found on the PATH.
set(exec "${CMAKE_INSTALL_PREFIX}/${SKIDLARK_BINDIR}/skidlark")
if(exec MATCHES "[^A-Za-z0-9/._+-]")
  set(exec "skidlark")
endif()
file(READ "${SKIDLARK_DESKTOP_TEMPLATE}" text)
string(REPLACE "@BINARY@" "${exec}" text "${text}")
string(REPLACE "@ICON@" "${SKIDLARK_APP_ID}" text "${text}")
set(dir "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${SKIDLARK_DATADIR}/applications")
file(MAKE_DIRECTORY "${dir}")
message(STATUS "Installing: ${dir}/${SKIDLARK_APP_ID}.desktop")
file(WRITE "${dir}/${SKIDLARK_APP_ID}.desktop" "${text}")
