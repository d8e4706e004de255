# Run by cpack once it has staged (and stripped) the Windows programs and
# before it packs them: each .exe is signed here, so that the .zip, the
# installer and the .msi carry signed programs. Nothing happens without a
# key (cmake/packaging-sign.cmake).
include(${CMAKE_CURRENT_LIST_DIR}/packaging-sign.cmake)
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*.exe")
foreach(program IN LISTS programs)
  vorant_sign("${program}" "${CPACK_VORANT_SIGN_NAME}" "${CPACK_VORANT_SIGN_URL}")
endforeach()
