# Compiler warnings are errors for every target of the project.
function(mokuren_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Werror)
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
