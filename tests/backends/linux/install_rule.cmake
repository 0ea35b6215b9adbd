# The install target puts the udev rule where udev reads it, unchanged.
#   cmake -DBUILD_DIR=<build> -DSOURCE_DIR=<repository> -DRULES_DIR=<rules dir> -DSTAGE=<scratch> -P install_rule.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${STAGE}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND} --install ${BUILD_DIR} --component udev
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(installed "${STAGE}/${RULES_DIR}/70-zarvex.rules")
if(NOT EXISTS "${installed}")
  message(FATAL_ERROR "the udev rule is not installed at ${RULES_DIR}")
endif()
file(READ "${installed}" got)
file(READ "${SOURCE_DIR}/packaging/udev/70-zarvex.rules" want)
file(REMOVE_RECURSE "${STAGE}")
if(NOT got STREQUAL want)
  message(FATAL_ERROR "the installed udev rule differs from packaging/udev/70-zarvex.rules")
endif()
