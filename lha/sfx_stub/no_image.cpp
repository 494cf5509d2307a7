// The stub carries no image of itself: "s" run from inside a self-extractor reports that.
#include "sfx/sfx_stub_image.h"

namespace lha {

std::span<const std::uint8_t> sfxStubImage() noexcept {
    return {};
}

}  // namespace lha
