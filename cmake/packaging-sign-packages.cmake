# Run by cpack once it has made a package and before it copies it to the
# output folder: the installer and the .msi are signed here (the .zip
# cannot carry a signature; the programs in it are signed already). Nothing
# happens without a key (cmake/packaging-sign.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/packaging-sign.cmake)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(package MATCHES "\\.(exe|msi)$")
    vorant_sign("${package}" "${CPACK_VORANT_SIGN_NAME}" "${CPACK_VORANT_SIGN_URL}")
  endif()
endforeach()
