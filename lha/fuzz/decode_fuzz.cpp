// Every decoder of the older methods over arbitrary streams. Input: byte 0 picks the method, the
// rest is a decoder_fuzz.h input. The newer decoders have a target each (pm1_fuzz, ...).
#include <array>

#include "decoder_fuzz.h"

namespace {

constexpr std::array kMethods{
    lha::Method::Lh1, lha::Method::Lh4, lha::Method::Lh5, lha::Method::Lh6, lha::Method::Lh7,
    lha::Method::Lzs, lha::Method::Lz5, lha::Method::Lh0, lha::Method::Lhd, lha::Method::Lh2,
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    return lha::fuzz::fuzzDecoder(kMethods[data[0] % kMethods.size()], data + 1, size - 1);
}
