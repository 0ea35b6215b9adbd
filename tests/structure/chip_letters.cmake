# What differs between chips is a field of the chip-traits table: outside camera/chip/ no code
# compares a chip code with a letter or switches on chip letters. (Image codes share the letters
# but are their own thing: camera/image/ is not checked.)
#   cmake -DSOURCE_DIR=<repository> -P chip_letters.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

set(offences "")
foreach(folder camera/base camera/link camera/flash camera/device include/zarvex cli app)
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h"
       "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${SOURCE_DIR}/${file}" lines
         REGEX "([Cc]hip[A-Za-z]*[Cc]ode|[Ss]ubCode)[^;]*([=!]=[ \t]*'[a-z]'|'[a-z]'[ \t]*[=!]=)|case[ \t]+'[a-z]'[ \t]*:")
    foreach(line IN LISTS lines)
      string(STRIP "${line}" line)
      string(APPEND offences "\n  ${file}: ${line}")
    endforeach()
  endforeach()
endforeach()

if(offences)
  message(FATAL_ERROR "Compare chip codes through camera/chip/chip_traits.h, not by letter:${offences}")
endif()
message(STATUS "no chip letter is compared outside camera/chip/")
