# Installing the game where a Linux desktop expects it, and a Debian package of that install:
#   bin/vorland                                             the executable
#   share/applications/org.vorland.Highway.desktop          the desktop entry
#   share/icons/hicolor/NxN/apps/org.vorland.Highway.png    the icon, painted by content/game_icon.cpp
#   share/metainfo/org.vorland.Highway.metainfo.xml         the AppStream description
#
#   cmake --install build --prefix DIR        (or: ninja -C build install)
#   cpack --config build/CPackConfig.cmake    (vorland_VERSION_amd64.deb in the current folder)
include(GNUInstallDirs)

set(VORLAND_VERSION 1.0.0)
set(VORLAND_APP_ID org.vorland.Highway)
set(VORLAND_ICON_SIZES 16 22 24 32 48 64 128 256 512)

# The icon files, written at build time from the same code that gives the window its icon.
find_package(PkgConfig REQUIRED)
pkg_check_modules(STB REQUIRED IMPORTED_TARGET stb)
add_executable(make_icons ${CMAKE_SOURCE_DIR}/app/tools/make_icons.cpp)
target_link_libraries(make_icons PRIVATE vorland_content PkgConfig::STB)
vorland_warnings(make_icons)
set(icon_dir ${CMAKE_BINARY_DIR}/icons)
set(icon_files)
foreach(size ${VORLAND_ICON_SIZES})
  list(APPEND icon_files ${icon_dir}/${size}x${size}.png)
endforeach()
add_custom_command(OUTPUT ${icon_files}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${icon_dir}
  COMMAND make_icons ${icon_dir} ${VORLAND_ICON_SIZES}
  DEPENDS make_icons
  COMMENT "Painting the game's icon")
add_custom_target(vorland_icons ALL DEPENDS ${icon_files})

configure_file(${CMAKE_SOURCE_DIR}/packaging/${VORLAND_APP_ID}.metainfo.xml
  ${CMAKE_BINARY_DIR}/packaging/${VORLAND_APP_ID}.metainfo.xml @ONLY)

install(TARGETS vorland RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/packaging/${VORLAND_APP_ID}.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${VORLAND_APP_ID}.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size ${VORLAND_ICON_SIZES})
  install(FILES ${icon_dir}/${size}x${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
    RENAME ${VORLAND_APP_ID}.png)
endforeach()

# The Debian package: the same files under /usr, with the libraries' packages found by
# dpkg-shlibdeps and the font the texts are drawn with.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorland)
set(CPACK_PACKAGE_VERSION ${VORLAND_VERSION})
set(CPACK_PACKAGE_VENDOR "Vorland Highway developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "endless traffic-racing game")
set(CPACK_PACKAGE_DESCRIPTION "Drive forward along an endless road through traffic, collect coins and buy cars.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Vorland Highway developers")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS fonts-dejavu-core)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(VORLAND_BUILD_TESTS)
  add_test(NAME InstallAndPackage
    COMMAND ${CMAKE_SOURCE_DIR}/tests/install/install_test.sh ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/tests/tmp/install)
  # Installs the executable and the icons: they must be built first, as `ninja` does.
  set_tests_properties(InstallAndPackage PROPERTIES TIMEOUT 300)
endif()
