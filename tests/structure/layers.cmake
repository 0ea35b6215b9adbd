# Calls go downward only. Inside the camera library a folder includes its own files and those of
# the layers below it: base, then link and image (side by side: neither sees the other), then
# chip, flash and device. Below the library, the platform layer includes nothing of the project
# above it, the bench sees only the platform layer, only the bench backend sees the bench, and the
# Linux backend sees only the platform layer; the kernel stand-in of its tests answers from the
# bench and never includes host code.
#   cmake -DSOURCE_DIR=<repository> -P layers.cmake
cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()

# folder, then the folders (besides itself) whose headers it may include
set(rules
    "platform|"
    "include/zarvex|platform"
    "sim|platform"
    "backends/bench|platform sim"
    "backends/linux|platform"
    "tests/support/fake_kernel|platform sim backends/linux"
    "camera/base|platform include/zarvex"
    "camera/link|platform include/zarvex camera/base"
    "camera/image|platform include/zarvex camera/base"
    "camera/chip|platform include/zarvex camera/base camera/link"
    "camera/flash|platform include/zarvex camera/base camera/link camera/chip camera/image"
    "camera/device|platform include/zarvex camera/base camera/link camera/chip camera/flash camera/image"
    "app|platform include/zarvex")
# every project folder an include can name
set(project_folders platform sim backends/bench backends/linux camera/base camera/link camera/image camera/chip camera/flash camera/device
    include/zarvex zarvex cli app tests/support/fake_kernel tests)

set(offences "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(LENGTH parts n)
  set(allowed "${folder}")
  if(n GREATER 1)
    list(GET parts 1 below)
    string(REPLACE " " ";" below "${below}")
    list(APPEND allowed ${below})
  endif()
  if("include/zarvex" IN_LIST allowed)
    list(APPEND allowed zarvex)  # public headers are included as "zarvex/..."
  endif()
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h"
       "${SOURCE_DIR}/${folder}/*.cpp")
  foreach(file IN LISTS files)
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"([^\"]*)\".*$" "\\1" header "${line}")
      set(owner "")
      foreach(candidate IN LISTS project_folders)
        if(header MATCHES "^${candidate}/")
          set(owner "${candidate}")
          break()
        endif()
      endforeach()
      if(owner AND NOT owner IN_LIST allowed)
        string(APPEND offences "\n  ${file}: ${header}")
      endif()
    endforeach()
  endforeach()
endforeach()

if(offences)
  message(FATAL_ERROR "These includes run up or across the layers:${offences}")
endif()
message(STATUS "every include runs down the layers")
