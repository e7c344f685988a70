# What `cmake --install` puts under the prefix, and the Debian package `cpack -G DEB` makes:
#   bin/skidlark, bin/skidlark-server
#   share/skidlark/content/                 the game's content (found from bin/ as ../share/skidlark/content)
#   share/applications/<id>.desktop         the menu entry, also the skidlark:// link handler
#   share/metainfo/<id>.metainfo.xml        the AppStream description
#   share/icons/hicolor/<N>x<N>/apps/<id>.png
#   share/doc/skidlark/                     LICENSE and licenses.txt (what the game ships, also in content/)
include(GNUInstallDirs)

set(SKIDLARK_APP_ID "io.github.skidlark.Skidlark")
set(SKIDLARK_DESKTOP_DIR ${CMAKE_SOURCE_DIR}/content/desktop)

install(TARGETS skidlark RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(TARGET skidlark-server)
  install(TARGETS skidlark-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The content (the window icon comes from its desktop/ folder too).
install(DIRECTORY ${CMAKE_SOURCE_DIR}/content/ DESTINATION ${CMAKE_INSTALL_DATADIR}/skidlark/content)

# The menu entry, written at install time: it starts the installed program by its full path
# under the prefix given then (cmake --install --prefix, the package's /usr).
install(CODE "set(SKIDLARK_APP_ID \"${SKIDLARK_APP_ID}\")
              set(SKIDLARK_DESKTOP_TEMPLATE \"${SKIDLARK_DESKTOP_DIR}/skidlark.desktop.in\")
              set(SKIDLARK_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
              set(SKIDLARK_DATADIR \"${CMAKE_INSTALL_DATADIR}\")")
install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/InstallDesktopEntry.cmake)
install(FILES ${SKIDLARK_DESKTOP_DIR}/${SKIDLARK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
file(GLOB SKIDLARK_ICON_SIZES LIST_DIRECTORIES true ${SKIDLARK_DESKTOP_DIR}/icons/*)
foreach(dir ${SKIDLARK_ICON_SIZES})
  get_filename_component(size ${dir} NAME)
  install(FILES ${dir}/${SKIDLARK_APP_ID}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}/apps)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/content/licenses.txt
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/skidlark)

# The Debian package: cpack -G DEB in the build folder (configure with -DCMAKE_INSTALL_PREFIX=/usr).
set(CPACK_PACKAGE_NAME skidlark)
set(CPACK_PACKAGE_VENDOR "The Skidlark developers")
set(CPACK_PACKAGE_CONTACT "The Skidlark developers <skidlark@users.noreply.invalid>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Arcade car-combat game in closed arenas")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "Cars ram each other in closed arenas until one is left; crates give weapons, shields, ice and "
       "repairs. There are lap races, a football arena, a falling-hexagon arena, a low-gravity arena "
       "and a robot boss.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Shared libraries from the programs' links (dpkg-shlibdeps); the fonts and the GL drivers are
# read at run time, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "fonts-league-spartan, fonts-dejavu-core, fonts-font-awesome, libgl1")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libgl1-mesa-dri, xdg-utils, libnotify-bin")
include(CPack)
