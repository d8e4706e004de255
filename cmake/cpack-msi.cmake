# Run by cpack's External generator once it has staged the Windows install
# (cmake/packaging-windows.cmake): makes vorant-<version>-win64.msi with
# wixl from packaging/windows/vorant.wxs.in, one component for each staged
# file, and lets cpack copy it beside the other packages.

if(NOT CPACK_VORANT_WIXL OR NOT CPACK_VORANT_MSIBUILD)
  message(FATAL_ERROR "wixl and msibuild (Debian's wixl and msitools) are missing: "
                      "scripts/install-deps.sh package installs them")
endif()

set(staging ${CPACK_TEMPORARY_DIRECTORY})
set(upgrade_code ${CPACK_VORANT_MSI_UPGRADE_CODE})

# Windows Installer needs a version of numbers only, each field no larger
# than it can hold.
if(NOT CPACK_PACKAGE_VERSION MATCHES "^([0-9]+)\\.([0-9]+)\\.([0-9]+)(\\.[0-9]+)?$"
   OR CMAKE_MATCH_1 GREATER 255 OR CMAKE_MATCH_2 GREATER 255 OR CMAKE_MATCH_3 GREATER 65535)
  message(FATAL_ERROR "The .msi takes no version ${CPACK_PACKAGE_VERSION}: "
                      "major and minor at most 255, the third field at most 65535")
endif()

function(xml_escape out text)
  string(REPLACE "&" "&amp;" text "${text}")
  string(REPLACE "<" "&lt;" text "${text}")
  string(REPLACE ">" "&gt;" text "${text}")
  string(REPLACE "\"" "&quot;" text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# A name for the File table: a long name goes with a short (8.3) one before
# it, as the table's Filename type wants ("VORANT~1.EXE|vorant-cli.exe").
# The short name is the first of ~1, ~2, ... that no other file has, so that
# a file keeps its short name while the files beside it stay the same.
set(short_names "")
function(msi_file_name out name)
  if(name MATCHES "^[A-Za-z0-9_-]+(\\.[A-Za-z0-9_-]+)?$")
    string(REGEX REPLACE "\\..*" "" stem "${name}")
    string(REGEX MATCH "\\..*" ext "${name}")
    string(LENGTH "${stem}" stem_length)
    string(LENGTH "${ext}" ext_length)
    if(stem_length LESS_EQUAL 8 AND ext_length LESS_EQUAL 4)
      set(${out} "${name}" PARENT_SCOPE)
      return()
    endif()
  endif()
  string(REGEX MATCH "[^.]*$" ext "${name}")
  string(REGEX REPLACE "\\.[^.]*$" "" stem "${name}")
  if(ext STREQUAL name)
    set(ext "")
  endif()
  string(TOUPPER "${stem}" stem)
  string(TOUPPER "${ext}" ext)
  string(REGEX REPLACE "[^A-Z0-9_-]" "_" stem "${stem}")
  string(REGEX REPLACE "[^A-Z0-9_-]" "_" ext "${ext}")
  string(SUBSTRING "${stem}" 0 6 stem)
  string(SUBSTRING "${ext}" 0 3 ext)
  foreach(n RANGE 1 9)
    set(short "${stem}~${n}")
    if(NOT ext STREQUAL "")
      string(APPEND short ".${ext}")
    endif()
    list(FIND short_names "${short}" taken)
    if(taken LESS 0)
      set(short_names ${short_names} "${short}" PARENT_SCOPE)
      set(${out} "${short}|${name}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "${name}: no short name left for it")
endfunction()

file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${staging}" "${staging}/*")
list(SORT files)
if(NOT files)
  message(FATAL_ERROR "No files staged in ${staging}")
endif()
list(FIND files "${CPACK_VORANT_MSI_SHORTCUT_TARGET}" shortcut_index)
if(shortcut_index LESS 0)
  message(FATAL_ERROR "${CPACK_VORANT_MSI_SHORTCUT_TARGET}, the Start menu's program, is not staged")
endif()

# One file a component and the file its key path, so that Windows Installer
# counts each file on its own. A component's GUID belongs to its path for
# good (Microsoft's component rules): it is made from the upgrade code and
# the path, never at random, so that every build gives a file the same one.
set(components "")
set(component_refs "")
set(used_ids "")
set(content "")
foreach(file IN LISTS files)
  if(file MATCHES "/")
    message(FATAL_ERROR "${file}: the .msi takes files only at the top of the install folder")
  endif()
  string(MAKE_C_IDENTIFIER "${file}" id)
  string(TOLOWER "${id}" id)
  list(FIND used_ids ${id} taken)
  if(taken GREATER_EQUAL 0)
    message(FATAL_ERROR "${file}: its identifier ${id} is taken by another file")
  endif()
  list(APPEND used_ids ${id})
  string(TOLOWER "${file}" lower)
  string(UUID guid NAMESPACE ${upgrade_code} NAME "component/${lower}" TYPE SHA1 UPPER)
  msi_file_name(msi_name "${file}")
  xml_escape(msi_name "${msi_name}")
  xml_escape(source "${file}")
  string(APPEND components
    "          <Component Id=\"c_${id}\" Guid=\"${guid}\" Win64=\"yes\">\n"
    "            <File Id=\"f_${id}\" Name=\"${msi_name}\" Source=\"${source}\" KeyPath=\"yes\"/>\n")
  if(file STREQUAL CPACK_VORANT_MSI_SHORTCUT_TARGET)
    # In the dialog's own component: the shortcut comes and goes with the
    # file it opens, and the component keeps its file as key path.
    xml_escape(description "${CPACK_VORANT_MSI_DESCRIPTION}")
    string(APPEND components
      "            <Shortcut Id=\"s_${id}\" Directory=\"ProgramMenuFolder\" "
      "Name=\"${CPACK_VORANT_MSI_PRODUCT_NAME}\" Description=\"${description}\" "
      "Target=\"[#f_${id}]\" WorkingDirectory=\"INSTALLDIR\"/>\n")
  endif()
  string(APPEND components "          </Component>\n")
  string(APPEND component_refs "      <ComponentRef Id=\"c_${id}\"/>\n")
  file(SHA256 "${staging}/${file}" hash)
  string(APPEND content "${file} ${hash}\n")
endforeach()

# A product code of its own for each build, so that any other build is a
# different product that the major upgrade replaces, and a package code of
# its own for each different package (Windows Installer takes two packages
# with one code for the same); both made from what the package is made of,
# the files, the template and this script, so that one commit built twice
# gives the same codes.
file(SHA256 ${CPACK_VORANT_MSI_TEMPLATE} template_hash)
file(SHA256 ${CMAKE_CURRENT_LIST_FILE} script_hash)
string(SHA256 content_hash
  "${CPACK_PACKAGE_VERSION}\n${template_hash}\n${script_hash}\n${content}")
string(UUID product_code NAMESPACE ${upgrade_code} NAME "product/${content_hash}" TYPE SHA1 UPPER)
string(UUID package_code NAMESPACE ${upgrade_code} NAME "package/${content_hash}" TYPE SHA1 UPPER)

set(VORANT_MSI_PRODUCT_CODE "{${product_code}}")
set(VORANT_MSI_PACKAGE_CODE "{${package_code}}")
set(VORANT_MSI_UPGRADE_CODE "{${upgrade_code}}")
set(VORANT_MSI_VERSION ${CPACK_PACKAGE_VERSION})
xml_escape(VORANT_MSI_PRODUCT_NAME "${CPACK_VORANT_MSI_PRODUCT_NAME}")
xml_escape(VORANT_MSI_MANUFACTURER "${CPACK_PACKAGE_VENDOR}")
xml_escape(VORANT_MSI_DESCRIPTION "${CPACK_VORANT_MSI_DESCRIPTION}")
xml_escape(VORANT_MSI_NEWER_MESSAGE "${CPACK_VORANT_MSI_NEWER_MESSAGE}")
xml_escape(VORANT_MSI_HOMEPAGE "${CPACK_VORANT_MSI_HOMEPAGE}")
set(VORANT_MSI_COMPONENTS "${components}")
set(VORANT_MSI_COMPONENT_REFS "${component_refs}")

# wixl (0.101) takes no absolute source paths: it looks for the files in
# its working folder, the staging folder, and beside the .wxs, where the
# icon is copied.
set(work ${CPACK_TOPLEVEL_DIRECTORY}/msi)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
file(COPY_FILE ${CPACK_VORANT_MSI_ICON} ${work}/vorant.ico)
set(wxs ${work}/vorant.wxs)
set(msi ${work}/${CPACK_PACKAGE_FILE_NAME}.msi)
configure_file(${CPACK_VORANT_MSI_TEMPLATE} ${wxs} @ONLY)
file(REMOVE ${msi})
execute_process(COMMAND ${CPACK_VORANT_WIXL} --arch x64 -o ${msi} ${wxs}
                WORKING_DIRECTORY ${staging}
                RESULT_VARIABLE result ERROR_VARIABLE wixl_errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "wixl failed (${result}):\n${wixl_errors}")
endif()

# The programs' versions in the File table, which Windows Installer's rules
# for replacing files go by: each .exe of this build carries the project's
# version in its version resource (the Windows build checks it).
set(exe_versions "")
foreach(file IN LISTS files)
  if(file MATCHES "\\.exe$")
    string(MAKE_C_IDENTIFIER "${file}" id)
    string(TOLOWER "${id}" id)
    list(APPEND exe_versions -q "UPDATE `File` SET `Version` = '${CPACK_PACKAGE_VERSION}', `Language` = '1033' WHERE `File` = 'f_${id}'")
  endif()
endforeach()

# What wixl does not write itself: the upgrade's maximum inclusive
# (msidbUpgradeAttributesVersionMaxInclusive, 0x200, beside the minimum's
# 0x100; the attributes are part of the table's key, so the row is written
# anew), and the package's
# language, Swedish, in the summary's template (wixl writes 1033 there),
# and the product's name as the summary's subject.
execute_process(
  COMMAND ${CPACK_VORANT_MSIBUILD} ${msi}
          -q "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'VORANT_OLDER_FOUND'"
          -q "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMin`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('${VORANT_MSI_UPGRADE_CODE}', '0.0.0', '${VORANT_MSI_VERSION}', 768, 'VORANT_OLDER_FOUND')"
          ${exe_versions}
          -s "${CPACK_VORANT_MSI_PRODUCT_NAME}" "${CPACK_PACKAGE_VENDOR}" "x64;1053" "${VORANT_MSI_PACKAGE_CODE}"
  RESULT_VARIABLE result ERROR_VARIABLE msibuild_errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "msibuild failed (${result}):\n${msibuild_errors}")
endif()

# wixl dates the package's summary with the time of the build; the last
# commit's time in its place, so that one commit built twice gives the same
# .msi (packaging/windows/msi-dates.py says how).
if(DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND ${CPACK_VORANT_PYTHON} ${CPACK_VORANT_MSI_DATES} ${msi} $ENV{SOURCE_DATE_EPOCH}
                  RESULT_VARIABLE result ERROR_VARIABLE dates_errors)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "msi-dates.py failed (${result}):\n${dates_errors}")
  endif()
endif()

set(CPACK_EXTERNAL_BUILT_PACKAGES ${msi})
