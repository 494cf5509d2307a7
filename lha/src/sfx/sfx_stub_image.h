// The self-extractor program's bytes, embedded into the library at build time.
#pragma once

#include <cstdint>
#include <span>

namespace lha {

// The stub executable that goes in front of the archive. Empty inside the stub itself (it has
// no copy of itself to give), which makes "s" fail there with a clear error.
std::span<const std::uint8_t> sfxStubImage() noexcept;

}  // namespace lha
