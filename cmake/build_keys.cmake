# Build-time keys with working defaults that are the project's own (data/keys/).
# A production build passes its own files: -DZARVEX_FIRMWARE_KEY_FILE=... -DZARVEX_EXTENSION_KEY_FILE=...
set(ZARVEX_FIRMWARE_KEY_FILE "${CMAKE_SOURCE_DIR}/data/keys/firmware.key" CACHE FILEPATH
    "48 hexadecimal digits: the AES-192 key of the firmware image envelope")
set(ZARVEX_EXTENSION_KEY_FILE "${CMAKE_SOURCE_DIR}/data/keys/extension.key" CACHE FILEPATH
    "48 hexadecimal digits: the AES-192 key of the extension flash files")

function(zarvex_read_key file out)
  file(READ "${file}" text)
  string(REGEX REPLACE "[^0-9A-Fa-f]" "" hex "${text}")
  string(LENGTH "${hex}" len)
  if(NOT len EQUAL 48)
    message(FATAL_ERROR "${file}: expected 48 hexadecimal digits (a 24-byte key), found ${len}")
  endif()
  string(REGEX REPLACE "([0-9A-Fa-f][0-9A-Fa-f])" "0x\\1," bytes "${hex}")
  set(${out} "${bytes}" PARENT_SCOPE)
endfunction()

zarvex_read_key("${ZARVEX_FIRMWARE_KEY_FILE}" FIRMWARE_KEY_BYTES)
zarvex_read_key("${ZARVEX_EXTENSION_KEY_FILE}" EXTENSION_KEY_BYTES)
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_keys.h.in ${CMAKE_BINARY_DIR}/generated/build_keys.h @ONLY)
