# The engine as a library for other programs: libunlha.so.2 (soname libunlha.so.2, exporting only
# the C entry points of lha/unlha.h and lha/unlha_archive.h through libunlha.map) and
# libunlha.a, both made of the objects of `lha` and of every engine library below it, with the
# two headers and a pkg-config file (unlha).
# The project's own programs link it too (lha_programs in lha/CMakeLists.txt); tests, fuzzers and
# benchmarks link the layers statically. Included from lha/CMakeLists.txt.

# `lha` and the static libraries of this project that it links, however deep, in link order.
function(lha_engine_libraries out)
  set(found)
  set(queue lha)
  while(queue)
    list(POP_FRONT queue target)
    if(target IN_LIST found)
      continue()
    endif()
    list(APPEND found ${target})
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(items ${target} ${property})
      if(NOT items)
        continue()
      endif()
      # Names inside generator expressions count too (the self-extractor's image is one).
      string(REGEX MATCHALL "[A-Za-z0-9_]+" words "${items}")
      foreach(word IN LISTS words)
        if(TARGET ${word})
          get_target_property(type ${word} TYPE)
          get_target_property(imported ${word} IMPORTED)
          if(type STREQUAL "STATIC_LIBRARY" AND NOT imported)
            list(APPEND queue ${word})
          endif()
        endif()
      endforeach()
    endforeach()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

lha_engine_libraries(LHA_ENGINE_LIBRARIES)
set(lha_objects)
foreach(library IN LISTS LHA_ENGINE_LIBRARIES)
  # Position-independent for the shared library; no interposition, so calls inside the engine
  # stay as direct (and inlinable) as in a program.
  set_target_properties(${library} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${library} PRIVATE -fno-semantic-interposition)
  list(APPEND lha_objects $<TARGET_OBJECTS:${library}>)
endforeach()

find_package(Threads REQUIRED)
set(LHA_VERSION_SCRIPT ${CMAKE_CURRENT_SOURCE_DIR}/libunlha.map)
add_library(lha_shared SHARED ${lha_objects})
set_target_properties(lha_shared PROPERTIES
  OUTPUT_NAME unlha
  SOVERSION 2
  VERSION 2.1.0
  LINK_DEPENDS ${LHA_VERSION_SCRIPT})
target_link_options(lha_shared PRIVATE -Wl,--version-script=${LHA_VERSION_SCRIPT} -Wl,-z,defs)
target_link_libraries(lha_shared PRIVATE Threads::Threads)
target_include_directories(lha_shared INTERFACE include)

add_library(lha_static STATIC ${lha_objects})
set_target_properties(lha_static PROPERTIES OUTPUT_NAME unlha)
target_include_directories(lha_static INTERFACE include)

# Folders below the prefix are written from ${prefix}, and prefix is the one given to
# `cmake --install --prefix` (set when installing), so an installed copy finds itself anywhere.
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(LHA_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(LHA_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
configure_file(unlha.pc.in ${CMAKE_CURRENT_BINARY_DIR}/unlha.pc @ONLY)

install(TARGETS lha_shared
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library NAMELINK_SKIP)
install(TARGETS lha_shared
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development NAMELINK_ONLY)
install(TARGETS lha_static ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(FILES include/lha/unlha.h include/lha/unlha_archive.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/lha COMPONENT development)
install(CODE "
  file(READ \"${CMAKE_CURRENT_BINARY_DIR}/unlha.pc\" pc)
  string(REGEX REPLACE \"^prefix=[^\n]*\" \"prefix=\${CMAKE_INSTALL_PREFIX}\" pc \"\${pc}\")
  file(WRITE \"${CMAKE_CURRENT_BINARY_DIR}/installed/unlha.pc\" \"\${pc}\")"
  COMPONENT development)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/installed/unlha.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

if(BUILD_TESTING AND TARGET unlha)
  # A C and a C++ program built against a copy of the library installed into the build tree,
  # through pkg-config, on the bundled sample archive.
  add_test(NAME libunlha_installed
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/tests/library/installed_test.sh ${CMAKE_BINARY_DIR}
            ${CMAKE_BINARY_DIR}/samples/SAMPLE.LZH ${PROJECT_SOURCE_DIR}/samples/files
            ${CMAKE_CURRENT_BINARY_DIR}/library_test)
  set_tests_properties(libunlha_installed PROPERTIES TIMEOUT 300)
endif()
