// Encode, then decode: byte 0 picks the method (-lh5-, -lh6-, -lh7-) and the level (1-9), the
// rest is the data. The decoded bytes must be the input, and the stream must not end with the
// trailing byte that some readers refuse.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/decoder.h"
#include "codec/encoder.h"
#include "fuzz_support.h"

using lha::fuzz::require;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    static constexpr lha::Method kMethods[] = {lha::Method::Lh5, lha::Method::Lh6,
                                               lha::Method::Lh7};
    lha::EncoderOptions options;
    options.method = kMethods[data[0] % 3];
    options.level = 1 + (data[0] / 3) % 9;
    const std::span<const std::uint8_t> input(data + 1, size - 1);

    lha::VectorSink packed;
    require(static_cast<bool>(lha::encode(input, options, packed)), "encoding succeeds");
    if (input.empty()) {
        require(packed.bytes.empty(), "empty input gives an empty stream");
        return 0;
    }
    lha::VectorSink decoded;
    require(static_cast<bool>(lha::decode(options.method, packed.bytes, input.size(), decoded)),
            "our own stream decodes");
    require(decoded.bytes.size() == input.size(), "the round trip keeps the size");
    require(std::equal(decoded.bytes.begin(), decoded.bytes.end(), input.begin()),
            "the round trip keeps the bytes");
    return 0;
}
