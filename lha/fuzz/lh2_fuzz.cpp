// The -lh2- decoder over arbitrary streams (input layout in decoder_fuzz.h).
#include "decoder_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return lha::fuzz::fuzzDecoder(lha::Method::Lh2, data, size);
}
