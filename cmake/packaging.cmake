# How the programs are packaged, all by CPack, with the version of
# project() as the only one: in a Linux build the .deb (with manual pages,
# AppStream metainfo, the copyright file and the changelog), in the Windows
# build the installer (NSIS, packaging/windows/NSIS.template.in) and the
# .zip. scripts/package.sh runs cpack in both builds.

# The fuzz build makes no programs to ship.
if(VORANT_FUZZ)
  return()
endif()

set(VORANT_PUBLISHER "VORANT-utvecklarna")
set(VORANT_MAINTAINER "VORANT-utvecklarna <vorant@example.org>"
    CACHE STRING "Maintainer of the packages, name and e-mail address")
set(VORANT_HOMEPAGE "https://vorant.example.org/"
    CACHE STRING "The program's web page")
set(VORANT_SCREENSHOT_URL "${VORANT_HOMEPAGE}vorant.png"
    CACHE STRING "Where docs/vorant.png is published, for the AppStream metainfo")
set(VORANT_APPSTREAM_ID "se.vorant.Vorant")

set(CPACK_PACKAGE_NAME vorant)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR ${VORANT_PUBLISHER})
set(CPACK_PACKAGE_CONTACT ${VORANT_MAINTAINER})
# The programs as they ship: without the debugging information of the
# RelWithDebInfo build, which would make them several times larger.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/packaging-windows.cmake)
  include(CPack)
  return()
elseif(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
  return()
endif()

# Dates in the metainfo and the changelog: the build's time, or
# SOURCE_DATE_EPOCH when set (scripts/package.sh sets it to the last
# commit's time so that two builds of one commit give the same files).
string(TIMESTAMP VORANT_RELEASE_DATE "%Y-%m-%d" UTC)
# Without SOURCE_DATE_EPOCH a build folder keeps the changelog's time of
# its first configure: configuring again (each `make run`) leaves the
# changelog as it is, and changelog.gz is not made anew.
if(DEFINED ENV{SOURCE_DATE_EPOCH} OR NOT DEFINED CACHE{VORANT_CHANGELOG_DATE})
  string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  set(VORANT_CHANGELOG_DATE "${changelog_date}" CACHE INTERNAL "The changelog's date")
endif()

set(pkg_dir ${CMAKE_CURRENT_BINARY_DIR}/packaging)
configure_file(packaging/linux/vorant.metainfo.xml.in
               ${pkg_dir}/${VORANT_APPSTREAM_ID}.metainfo.xml @ONLY)
configure_file(packaging/linux/copyright.in ${pkg_dir}/copyright @ONLY)
configure_file(packaging/linux/changelog.in ${pkg_dir}/changelog @ONLY)

# Debian wants manual pages and the changelog compressed with gzip -9,
# without a name or time stamp in the header (-n) so builds repeat.
find_program(VORANT_GZIP gzip REQUIRED)
set(gz_files)
foreach(src docs/man/vorant.1 docs/man/vorant-cli.1 ${pkg_dir}/changelog)
  get_filename_component(name ${src} NAME)
  get_filename_component(src ${src} ABSOLUTE)
  add_custom_command(OUTPUT ${pkg_dir}/${name}.gz
                     COMMAND ${VORANT_GZIP} -9n -c ${src} > ${pkg_dir}/${name}.gz
                     DEPENDS ${src} VERBATIM)
  list(APPEND gz_files ${pkg_dir}/${name}.gz)
endforeach()
add_custom_target(vorant_package_docs ALL DEPENDS ${gz_files})

install(FILES ${pkg_dir}/vorant.1.gz ${pkg_dir}/vorant-cli.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${pkg_dir}/${VORANT_APPSTREAM_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${pkg_dir}/copyright ${pkg_dir}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vorant)

# The .deb.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "list eSKD VAT-return files and adapt them to version 6.0")
set(CPACK_PACKAGE_DESCRIPTION
    "VORANT helps Swedish bookkeepers with VAT returns sent to the Swedish Tax
Agency as eSKD files (XML), which no longer accepts files whose header still
names eSKD version 3.0. It lists the eSKD files of a folder as OK (version 6.0)
or FEL (version 3.0) and writes a corrected copy of a FEL file beside it; the
original is never changed.

This package holds the Qt dialog vorant and the command-line tool vorant-cli.
Their messages are in Swedish.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${VORANT_HOMEPAGE})
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# Dependencies come from the libraries the programs link (dpkg-shlibdeps).
# Qt's Swedish texts for its own dialogs are welcome but not needed, and so
# is Qt's SVG icon engine, which draws the icon sharp at every screen scale
# (without it the PNGs stand in): in libqt6svg6 up to Qt 6.4, in
# qt6-svg-plugins from Qt 6.6 on.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, qt6-svg-plugins | libqt6svg6")
include(CPack)
