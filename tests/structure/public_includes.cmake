# Programs and the public headers stand on the public API only: no file under cli/, app/, updater/ or fuzz/, and
# no header in include/zarvex/, includes a header of the camera library's own folders.
#   cmake -DSOURCE_DIR=<repository> -P public_includes.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(offences "")
foreach(folder cli app updater fuzz include/zarvex)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}"
       "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.hpp" "${SOURCE_DIR}/${folder}/*.cpp"
       "${SOURCE_DIR}/${folder}/*.cc" "${SOURCE_DIR}/${folder}/*.inl")
  foreach(file IN LISTS files)
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"](\\.\\./)*camera/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^<\"]*[<\"](\\.\\./)*([^>\"]*).*$" "\\2" header "${line}")
      string(APPEND offences "\n  ${file}: ${header}")
    endforeach()
  endforeach()
endforeach()

if(offences)
  message(FATAL_ERROR "Include the public API (include/zarvex/) instead of these camera library headers:${offences}")
endif()
message(STATUS "cli/, app/, updater/, fuzz/ and include/zarvex/ include no camera library header")
