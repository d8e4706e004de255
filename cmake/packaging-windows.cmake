# The Windows packages, made by CPack in the Windows build:
#   vorant-<version>-win64-setup.exe   the installer (NSIS), for all users
#                                      or for the current user only
#   vorant-<version>-win64.zip         the two programs, to run unpacked
# Both hold vorant.exe and vorant-cli.exe side by side at the top, as
# install() puts them in a Windows build.

set(CPACK_GENERATOR "NSIS;ZIP")
set(CPACK_PACKAGE_FILE_NAME "vorant-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY "VORANT")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)

# The installer's own script, in place of CPack's standard one; CPack looks
# for NSIS.template.in on this path first.
set(CPACK_MODULE_PATH ${PROJECT_SOURCE_DIR}/packaging/windows)
set(CPACK_NSIS_DISPLAY_NAME "VORANT")
set(CPACK_NSIS_PACKAGE_NAME "VORANT")
set(CPACK_NSIS_COMPRESSOR "/SOLID lzma")

# The installer's own version resource: Windows takes four numbers, and
# the project's version has four (win32/CMakeLists.txt insists on it).
set(CPACK_NSIS_VI_VERSION ${PROJECT_VERSION})
set(CPACK_NSIS_ICON "${PROJECT_SOURCE_DIR}/win32/vorant.ico")
set(CPACK_NSIS_UNINST_KEY "Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\VORANT")

# What differs between the installer and the .zip: the installer's name.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack-windows-options.cmake)
# The files' times inside the installer are the last commit's, like those
# of the .zip (CPack's archives take SOURCE_DATE_EPOCH by themselves).
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/cpack-file-times.cmake)

# The programs are built before cpack runs (scripts/package.sh builds
# them); packaging must not first build every test of this build too.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)
