# The Windows packages, made by CPack in the Windows build:
#   vorant-<version>-win64-setup.exe   the installer (NSIS), for all users
#                                      or for the current user only
#   vorant-<version>-win64.zip         the two programs, to run unpacked
#   vorant-<version>-win64.msi         Windows Installer, per machine, for
#                                      deployment by an IT department
# All hold vorant.exe and vorant-cli.exe side by side at the top, as
# install() puts them in a Windows build.

set(CPACK_GENERATOR "NSIS;ZIP;External")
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
# With a key in the environment (cmake/packaging-sign.cmake), the staged
# programs are signed before they are packed, the uninstaller while
# makensis writes it (!uninstfinalize in NSIS.template.in), the installer
# and the .msi once made; each signature names the product and its page.
set(CPACK_VORANT_SIGN_NAME "VORANT")
set(CPACK_VORANT_SIGN_URL ${VORANT_HOMEPAGE})
set(CPACK_VORANT_CMAKE_COMMAND ${CMAKE_COMMAND})
set(CPACK_VORANT_SIGN_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/packaging-sign.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/packaging-sign-packages.cmake)
# The files' times inside the installer are the last commit's, like those
# of the .zip (CPack's archives take SOURCE_DATE_EPOCH by themselves); set
# after signing, which writes the programs anew.
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/packaging-sign-programs.cmake
    ${CMAKE_CURRENT_LIST_DIR}/cpack-file-times.cmake)

# The programs are built before cpack runs (scripts/package.sh builds
# them); packaging must not first build every test of this build too.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

# The .msi: CPack's External generator stages the files and hands them to
# cmake/cpack-msi.cmake, which writes the package with wixl (msitools); the
# WiX generator needs the WiX toolset, which Debian does not have.
# Looked for, not required: the Windows build is made for its tests too,
# where no package is packed (cpack-msi.cmake names what is missing).
find_program(VORANT_WIXL wixl)
find_program(VORANT_MSIBUILD msibuild)
set(CPACK_EXTERNAL_ENABLE_STAGING ON)
set(CPACK_EXTERNAL_PACKAGE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/cpack-msi.cmake)
set(CPACK_VORANT_WIXL ${VORANT_WIXL})
set(CPACK_VORANT_MSIBUILD ${VORANT_MSIBUILD})
set(CPACK_VORANT_MSI_DATES ${PROJECT_SOURCE_DIR}/packaging/windows/msi-dates.py)
vorant_find_python(VORANT_MSI_PYTHON olefile)
set(CPACK_VORANT_PYTHON ${VORANT_MSI_PYTHON})
set(CPACK_VORANT_MSI_TEMPLATE ${PROJECT_SOURCE_DIR}/packaging/windows/vorant.wxs.in)
# Never to change: it is how every later package finds this product's
# installs to replace them.
set(CPACK_VORANT_MSI_UPGRADE_CODE DFF57232-2724-4515-A7F1-56B4CCE8115F)
# Name and maker as the list of installed apps shows them, the same as the
# NSIS installer's entry; the maker is the version resource's company.
set(CPACK_VORANT_MSI_PRODUCT_NAME "VORANT")
set(CPACK_VORANT_MSI_DESCRIPTION "${PROJECT_DESCRIPTION}")
set(CPACK_VORANT_MSI_HOMEPAGE ${VORANT_HOMEPAGE})
set(CPACK_VORANT_MSI_ICON ${CPACK_NSIS_ICON})
set(CPACK_VORANT_MSI_SHORTCUT_TARGET vorant.exe)
set(CPACK_VORANT_MSI_NEWER_MESSAGE
    "En nyare version av VORANT är redan installerad. Avinstallera den först om du vill installera version ${PROJECT_VERSION}.")
