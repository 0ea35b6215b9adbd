# Warnings on everywhere; fatal when ZARVEX_WERROR is set (CI sets it).
function(zarvex_apply_warnings target)
  target_compile_options(${target} INTERFACE -Wall -Wextra -Wpedantic)
  if(ZARVEX_WERROR)
    target_compile_options(${target} INTERFACE -Werror)
  endif()
  if(ZARVEX_SANITIZE)
    target_compile_options(${target} INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    target_link_options(${target} INTERFACE -fsanitize=address,undefined)
  endif()
endfunction()

# One source list per folder, gathered by glob so that adding a file needs no CMake edit.
function(zarvex_sources out)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS ${ARGN})
  set(${out} ${found} PARENT_SCOPE)
endfunction()
