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
