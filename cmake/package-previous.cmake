# Makes this tree an older version of itself, for the upgrade tests of
# scripts/test-package.sh (scripts/package.sh --previous VERSION): included
# right after project(vorant) as CMAKE_PROJECT_vorant_INCLUDE, it gives the
# project VORANT_PREVIOUS_VERSION, and the packages one file more, which the
# newer version does not have and an upgrade must remove.
if(NOT VORANT_PREVIOUS_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)\\.([0-9]+)$")
  message(FATAL_ERROR "VORANT_PREVIOUS_VERSION must be four numbers, is '${VORANT_PREVIOUS_VERSION}'")
endif()
foreach(prefix PROJECT vorant CMAKE_PROJECT)
  set(${prefix}_VERSION ${VORANT_PREVIOUS_VERSION})
endforeach()
foreach(prefix PROJECT vorant)
  set(${prefix}_VERSION_MAJOR ${CMAKE_MATCH_1})
  set(${prefix}_VERSION_MINOR ${CMAKE_MATCH_2})
  set(${prefix}_VERSION_PATCH ${CMAKE_MATCH_3})
  set(${prefix}_VERSION_TWEAK ${CMAKE_MATCH_4})
endforeach()

file(WRITE ${PROJECT_BINARY_DIR}/gammal.txt "Bara i version ${VORANT_PREVIOUS_VERSION}.\n")
if(WIN32)
  install(FILES ${PROJECT_BINARY_DIR}/gammal.txt DESTINATION .)
else()
  install(FILES ${PROJECT_BINARY_DIR}/gammal.txt DESTINATION share/doc/vorant)
endif()
