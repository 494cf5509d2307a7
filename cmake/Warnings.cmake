# Compiler warnings are errors for every target of the project.
function(mokuren_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror)
  # gcc 12 at -O3 reports -Wrestrict inside libstdc++'s own string concatenation (a known false
  # positive of that release), which would make the release preset unbuildable.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
endfunction()

# A static library from a glob that may still be empty while the tree grows.
function(mokuren_library target)
  set(sources ${ARGN})
  if(sources)
    add_library(${target} STATIC ${sources})
    mokuren_warnings(${target})
    set(${target}_SCOPE PUBLIC PARENT_SCOPE)
  else()
    add_library(${target} INTERFACE)
    set(${target}_SCOPE INTERFACE PARENT_SCOPE)
  endif()
endfunction()
