# Desktop integration and the packages.
#
# `cmake --install build` puts pertolan and pertolan-cli into bin/ (their own
# install rules stand beside their targets), and pertolan-cli's manual page and
# bash completion under share/. On Linux, with the window program built, it
# adds its manual page, the menu entry, the icon in the hicolor theme and the
# drill-file MIME type under share/, and `cpack -G DEB` in the build folder
# packs the same for /usr. In the Windows build (cmake/mingw-w64.cmake),
# `cpack` makes an NSIS installer and a zip of the programs
# (cmake/WindowsPackaging.cmake).

include(GNUInstallDirs)
include(${CMAKE_SOURCE_DIR}/cmake/ManPage.cmake)

set(PERTOLAN_DESKTOP_APP OFF)
if(TARGET pertolan AND NOT WIN32)
  set(PERTOLAN_DESKTOP_APP ON)
  install(FILES ${CMAKE_SOURCE_DIR}/res/pertolan.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  foreach(px 16 32 48)
    install(FILES ${CMAKE_SOURCE_DIR}/res/pertolan-${px}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${px}x${px}/apps
      RENAME pertolan.png)
  endforeach()
  install(FILES ${CMAKE_SOURCE_DIR}/res/pertolan-mime.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages
    RENAME pertolan.xml)
  pertolan_man_page(pertolan pertolan "Excellon drill file viewer and drilling-order optimiser"
    INCLUDE ${CMAKE_SOURCE_DIR}/res/pertolan.h2m)
endif()

set(CPACK_PACKAGE_NAME pertolan)
set(CPACK_PACKAGE_VENDOR "Pertolan developers")
set(CPACK_PACKAGE_CONTACT "Pertolan developers <pertolan@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Excellon drill file viewer and drilling-order optimiser")
set(CPACK_PACKAGE_DESCRIPTION
  "Pertolan reads Excellon drill files and shows their tools, the holes of each tool and a scaled picture of the board with the travel path. It reorders the holes of every tool so that the machine travels less. pertolan-cli reads the same files on the command line.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackaging.cmake)
  include(CPack)
  # The installer is tested under wine by scripts/test-windows.
  return()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# The package's library dependencies are read off the binaries (dpkg-dev,
# which build-essential brings); without that tool they are named here.
find_program(PERTOLAN_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(PERTOLAN_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6widgets6 (>= 6.4), libqt6gui6 (>= 6.4), libqt6core6 (>= 6.4), zlib1g")
endif()
# fonts-wine: the dialogs' design font, "MS Sans Serif", which gives the
# window its designed size (without it a stand-in face comes close). The
# desktop's caches are rebuilt by the triggers of the other three.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wine, shared-mime-info, desktop-file-utils, hicolor-icon-theme")
include(CPack)

# Checks of what the build installs and packs; each stages its files in its own
# folder under the build tree.
if(BUILD_TESTING)
  set(PERTOLAN_DESKTOP_CHECKS ${CMAKE_SOURCE_DIR}/tests/desktop)
  find_package(Python3 COMPONENTS Interpreter)
  if(Python3_FOUND)
    add_test(NAME desktop.IconFilesAreTheScriptsOutput
      COMMAND ${CMAKE_COMMAND} -DPYTHON=${Python3_EXECUTABLE} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
        -DWORK_DIR=${CMAKE_BINARY_DIR}/check-icon -P ${PERTOLAN_DESKTOP_CHECKS}/CheckIconFiles.cmake)
  endif()
  add_test(NAME desktop.InstallPutsEveryFileInPlace
    COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${CMAKE_SOURCE_DIR} -DGUI=${PERTOLAN_DESKTOP_APP}
      -DWORK_DIR=${CMAKE_BINARY_DIR}/check-install -P ${PERTOLAN_DESKTOP_CHECKS}/CheckInstall.cmake)
  find_program(PERTOLAN_DPKG_DEB dpkg-deb)
  if(PERTOLAN_DPKG_DEB AND PERTOLAN_DESKTOP_APP)
    add_test(NAME desktop.DebianPackageHoldsEveryFile
      COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DSOURCE_DIR=${CMAKE_SOURCE_DIR}
        -DCPACK=${CMAKE_CPACK_COMMAND} -DDPKG_DEB=${PERTOLAN_DPKG_DEB}
        -DWORK_DIR=${CMAKE_BINARY_DIR}/check-deb -P ${PERTOLAN_DESKTOP_CHECKS}/CheckDeb.cmake)
  endif()
endif()
