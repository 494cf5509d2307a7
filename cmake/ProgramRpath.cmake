# mokuren_program_rpath(<target>): an installed program finds libunlha.so beside it, wherever
# the tree is installed (`cmake --install --prefix ~/.local`): its run path leads from the
# program's folder to the library folder. Not where that folder is one the system searches
# anyway (/usr/lib/x86_64-linux-gnu for the Debian packages, which must carry no run path).
function(mokuren_program_rpath target)
  if(NOT TARGET lha_shared)
    return()
  endif()
  if("${CMAKE_INSTALL_FULL_LIBDIR}" IN_LIST CMAKE_CXX_IMPLICIT_LINK_DIRECTORIES)
    return()
  endif()
  file(RELATIVE_PATH libdir ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${libdir}")
endfunction()
