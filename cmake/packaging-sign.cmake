# Authenticode signing of the Windows files (osslsigncode, SHA-256), the
# one place that knows how: every signing step of the packaging calls
# vorant_sign() from here.
#
# The certificate is given in the environment of the packaging run (cpack,
# and makensis under it), never in a CMake cache, so that a build folder
# signs only while the builder hands it a key:
#   VORANT_SIGN_PKCS12          a PKCS#12 file with the key and its chain
#   VORANT_SIGN_PASSWORD_FILE   a file holding its password (with PKCS#11:
#                               the token's PIN, if it asks for one)
# or a key on a hardware token (an OpenSSL PKCS#11 engine, Debian's
# libengine-pkcs11-openssl, and the token's own module):
#   VORANT_SIGN_PKCS11_MODULE   the token's PKCS#11 module (.so)
#   VORANT_SIGN_PKCS11_KEY      the key's PKCS#11 URI
#   VORANT_SIGN_PKCS11_CERT     the certificate's URI; without it the key's
#                               URI with type=cert
#   VORANT_SIGN_CERTS           or a PEM file with the certificate and chain
# and with either:
#   VORANT_SIGN_TIMESTAMP_URL   an RFC 3161 time-stamping server, so that
#                               the signatures outlive the certificate
#
# The password goes to osslsigncode as the name of its file (-readpass),
# never as text on a command line, and nothing here prints it.
#
# Used three ways:
#   include(packaging-sign.cmake)   vorant_sign_enabled(), vorant_sign()
#   cmake -DVORANT_SIGN_FILE=F -DVORANT_SIGN_NAME=N -DVORANT_SIGN_URL=U
#         -P packaging-sign.cmake   signs F in place when a key is given
#                                   (NSIS's !uninstfinalize)
#   cmake -DVORANT_SIGN_STATUS=ON -P packaging-sign.cmake
#                                   checks the settings and says in one
#                                   line whether the packages are signed

# Whether a key is given: sets OUT to TRUE or FALSE, and stops on settings
# that cannot sign (a file that is not there, half of a pair).
function(vorant_sign_enabled out)
  set(p12 "$ENV{VORANT_SIGN_PKCS12}")
  set(module "$ENV{VORANT_SIGN_PKCS11_MODULE}")
  set(key "$ENV{VORANT_SIGN_PKCS11_KEY}")
  set(pass "$ENV{VORANT_SIGN_PASSWORD_FILE}")
  if(p12 STREQUAL "" AND module STREQUAL "" AND key STREQUAL "")
    set(${out} FALSE PARENT_SCOPE)
    return()
  endif()
  if(NOT p12 STREQUAL "" AND NOT (module STREQUAL "" AND key STREQUAL ""))
    message(FATAL_ERROR "VORANT_SIGN_PKCS12 and VORANT_SIGN_PKCS11_*: give one key, not both")
  endif()
  if(NOT p12 STREQUAL "")
    if(NOT EXISTS "${p12}")
      message(FATAL_ERROR "VORANT_SIGN_PKCS12: ${p12} is not there")
    endif()
    if(pass STREQUAL "")
      message(FATAL_ERROR "VORANT_SIGN_PKCS12 needs VORANT_SIGN_PASSWORD_FILE, "
                          "a file holding the password")
    endif()
  else()
    if(module STREQUAL "" OR key STREQUAL "")
      message(FATAL_ERROR "VORANT_SIGN_PKCS11_MODULE and VORANT_SIGN_PKCS11_KEY go together")
    endif()
    if(key MATCHES "pin-value=")
      message(FATAL_ERROR "VORANT_SIGN_PKCS11_KEY: the PIN goes in VORANT_SIGN_PASSWORD_FILE, "
                          "not in the URI, where every process list would show it")
    endif()
    if(NOT EXISTS "${module}")
      message(FATAL_ERROR "VORANT_SIGN_PKCS11_MODULE: ${module} is not there")
    endif()
  endif()
  if(NOT pass STREQUAL "" AND NOT EXISTS "${pass}")
    message(FATAL_ERROR "VORANT_SIGN_PASSWORD_FILE: ${pass} is not there")
  endif()
  set(${out} TRUE PARENT_SCOPE)
endfunction()

# Signs FILE in place, naming the product NAME and its web page URL in the
# signature; does nothing when no key is given.
function(vorant_sign file name url)
  vorant_sign_enabled(enabled)
  if(NOT enabled)
    return()
  endif()
  find_program(VORANT_OSSLSIGNCODE osslsigncode)
  if(NOT VORANT_OSSLSIGNCODE)
    message(FATAL_ERROR "osslsigncode is missing: scripts/install-deps.sh package installs it")
  endif()

  set(args sign -h sha256 -n "${name}" -i "${url}")
  if(NOT "$ENV{VORANT_SIGN_PKCS12}" STREQUAL "")
    list(APPEND args -pkcs12 "$ENV{VORANT_SIGN_PKCS12}")
  else()
    set(key "$ENV{VORANT_SIGN_PKCS11_KEY}")
    list(APPEND args -pkcs11module "$ENV{VORANT_SIGN_PKCS11_MODULE}" -key "${key}")
    if(NOT "$ENV{VORANT_SIGN_CERTS}" STREQUAL "")
      list(APPEND args -certs "$ENV{VORANT_SIGN_CERTS}")
    elseif(NOT "$ENV{VORANT_SIGN_PKCS11_CERT}" STREQUAL "")
      list(APPEND args -pkcs11cert "$ENV{VORANT_SIGN_PKCS11_CERT}")
    else()
      string(REPLACE "type=private" "type=cert" cert "${key}")
      list(APPEND args -pkcs11cert "${cert}")
    endif()
  endif()
  if(NOT "$ENV{VORANT_SIGN_PASSWORD_FILE}" STREQUAL "")
    list(APPEND args -readpass "$ENV{VORANT_SIGN_PASSWORD_FILE}")
  endif()
  if(NOT "$ENV{VORANT_SIGN_TIMESTAMP_URL}" STREQUAL "")
    list(APPEND args -ts "$ENV{VORANT_SIGN_TIMESTAMP_URL}")
  endif()

  # osslsigncode writes a new file; the signed one takes the old one's
  # place only once it is whole.
  set(signed "${file}.signed")
  file(REMOVE "${signed}")
  execute_process(COMMAND ${VORANT_OSSLSIGNCODE} ${args} -in "${file}" -out "${signed}"
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    file(REMOVE "${signed}")
    message(FATAL_ERROR "osslsigncode could not sign ${file} (${result}):\n${output}")
  endif()
  file(RENAME "${signed}" "${file}")
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  if(VORANT_SIGN_STATUS)
    vorant_sign_enabled(enabled)
    if(NOT enabled)
      message("Windows files unsigned: neither VORANT_SIGN_PKCS12 nor "
              "VORANT_SIGN_PKCS11_MODULE is set.")
    elseif(NOT "$ENV{VORANT_SIGN_PKCS12}" STREQUAL "")
      message("Signing the Windows files with $ENV{VORANT_SIGN_PKCS12}.")
    else()
      message("Signing the Windows files with the key $ENV{VORANT_SIGN_PKCS11_KEY}.")
    endif()
  elseif(DEFINED VORANT_SIGN_FILE)
    vorant_sign("${VORANT_SIGN_FILE}" "${VORANT_SIGN_NAME}" "${VORANT_SIGN_URL}")
  else()
    message(FATAL_ERROR "packaging-sign.cmake: VORANT_SIGN_STATUS or VORANT_SIGN_FILE, please")
  endif()
endif()
