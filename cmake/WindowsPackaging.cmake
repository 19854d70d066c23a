# The Windows packages, made by `cpack` in the cross build's folder:
#   pertolan-VERSION-win64.exe  an NSIS installer (makensis, Debian's nsis) that
#                               puts the programs under Program Files\Pertolan\bin,
#                               with a Start-menu entry, "Open with Pertolan" on
#                               drill files and an uninstaller;
#   pertolan-VERSION-win64.zip  the same programs to unpack anywhere.
# Included by Packaging.cmake, before CPack.

install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_FILE_NAME pertolan-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Pertolan)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Pertolan)
set(CPACK_NSIS_PACKAGE_NAME Pertolan)
set(CPACK_NSIS_DISPLAY_NAME Pertolan)
set(CPACK_NSIS_MUI_ICON ${CMAKE_SOURCE_DIR}/res/pertolan.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_SOURCE_DIR}/res/pertolan.ico)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# Installing again replaces the installed version (silently with /S).
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
# The programs are 64-bit, and so is the installer: it writes the registry's
# 64-bit view, which Explorer reads, and $PROGRAMFILES64 is the real Program Files.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")

set(PERTOLAN_NSIS_SCRIPT ${CMAKE_BINARY_DIR}/PertolanInstall.nsh)
if(TARGET pertolan)
  set(CPACK_PACKAGE_EXECUTABLES pertolan Pertolan)
  set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\pertolan.exe")
  # "Open with Pertolan" for every drill-file pattern of the MIME type, their one home.
  file(STRINGS ${CMAKE_SOURCE_DIR}/res/pertolan-mime.xml globs REGEX "<glob pattern=")
  list(TRANSFORM globs REPLACE ".*<glob pattern=\"\\*([^\"]*)\".*" "\\1" OUTPUT_VARIABLE extensions)
  set(PERTOLAN_NSIS_ADD_FILE_TYPES "")
  set(PERTOLAN_NSIS_REMOVE_FILE_TYPES "")
  foreach(ext ${extensions})
    string(APPEND PERTOLAN_NSIS_ADD_FILE_TYPES "  !insertmacro PertolanAddFileType \"${ext}\"\n")
    string(APPEND PERTOLAN_NSIS_REMOVE_FILE_TYPES "  !insertmacro PertolanRemoveFileType \"${ext}\"\n")
  endforeach()
  set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "!insertmacro PertolanAddFileTypes")
  set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "!insertmacro PertolanRemoveFileTypes")
  if(BUILD_TESTING)
    # Run by tests/desktop/CheckWindowsPackages.sh on the installed window program.
    add_executable(open_probe ${CMAKE_SOURCE_DIR}/tests/desktop/OpenProbe.cpp)
    target_link_libraries(open_probe PRIVATE comctl32)
    target_include_directories(open_probe PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_options(open_probe PRIVATE -municode)
  endif()
else()
  set(CPACK_NSIS_INSTALLED_ICON_NAME "bin\\\\pertolan-cli.exe")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/PertolanInstall.nsh.in ${PERTOLAN_NSIS_SCRIPT} @ONLY)
# Single quotes: CPack writes its configuration's strings without escaping theirs.
set(CPACK_NSIS_DEFINES "!include '${PERTOLAN_NSIS_SCRIPT}'")
