# The self-extractor stub: a program of our own, linked against the reading engine, whose bytes
# are embedded into a small library that lha_sfx links for every program (but not for the stub
# itself, or the stub would have to contain itself).

add_executable(lha_sfx_stub ${CMAKE_CURRENT_SOURCE_DIR}/sfx_stub/main.cpp
                            ${CMAKE_CURRENT_SOURCE_DIR}/sfx_stub/no_image.cpp)
set_target_properties(lha_sfx_stub PROPERTIES
  MOKUREN_SFX_STUB ON
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/sfx_stub)
target_link_libraries(lha_sfx_stub PRIVATE lha)
# no_image.cpp stands in for the image library: it implements the sfx layer's sfxStubImage().
set_source_files_properties(${CMAKE_CURRENT_SOURCE_DIR}/sfx_stub/no_image.cpp PROPERTIES
  INCLUDE_DIRECTORIES ${CMAKE_CURRENT_SOURCE_DIR}/src)
mokuren_warnings(lha_sfx_stub)
# Small and self-contained: no symbols, and the C++ runtime inside (sanitizer builds keep theirs).
target_link_options(lha_sfx_stub PRIVATE -s)
if(NOT MOKUREN_SANITIZE AND NOT MOKUREN_TSAN)
  target_link_options(lha_sfx_stub PRIVATE -static-libstdc++ -static-libgcc)
endif()

set(LHA_SFX_STUB_FILE ${CMAKE_CURRENT_BINARY_DIR}/sfx_stub/lha_sfx_stub)
set(LHA_SFX_IMAGE_CPP ${CMAKE_CURRENT_BINARY_DIR}/sfx_stub/sfx_stub_image.cpp)
file(WRITE ${LHA_SFX_IMAGE_CPP}.in [=[
// Generated: the stub program's bytes, taken in by the assembler.
#include "sfx/sfx_stub_image.h"

asm(".section .rodata\n"
    ".balign 16\n"
    "mokurenSfxStubBegin:\n"
    ".incbin \"@LHA_SFX_STUB_FILE@\"\n"
    "mokurenSfxStubEnd:\n"
    ".previous\n");

extern "C" const std::uint8_t mokurenSfxStubBegin[];
extern "C" const std::uint8_t mokurenSfxStubEnd[];

namespace lha {

std::span<const std::uint8_t> sfxStubImage() noexcept {
    return {mokurenSfxStubBegin, static_cast<std::size_t>(mokurenSfxStubEnd - mokurenSfxStubBegin)};
}

}  // namespace lha
]=])
configure_file(${LHA_SFX_IMAGE_CPP}.in ${LHA_SFX_IMAGE_CPP} @ONLY)
set_source_files_properties(${LHA_SFX_IMAGE_CPP} PROPERTIES OBJECT_DEPENDS ${LHA_SFX_STUB_FILE})

add_library(lha_sfx_image STATIC ${LHA_SFX_IMAGE_CPP})
target_include_directories(lha_sfx_image PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
add_dependencies(lha_sfx_image lha_sfx_stub)
# Every program gets the image, except the stub. The engine's static libraries do not depend
# on it (the stub links them), only what is finally linked.
set(lha_final_link "$<NOT:$<STREQUAL:$<TARGET_PROPERTY:TYPE>,STATIC_LIBRARY>>")
set(lha_not_stub "$<NOT:$<BOOL:$<TARGET_PROPERTY:MOKUREN_SFX_STUB>>>")
target_link_libraries(lha_sfx INTERFACE
  "$<$<AND:${lha_final_link},${lha_not_stub}>:lha_sfx_image>")
