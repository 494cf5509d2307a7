// Near-optimal parsing: the cheapest path of literals and matches through each block, priced
// with the Huffman code lengths that the block's own statistics give, refined over passes.
#pragma once

#include <cstdint>
#include <span>

#include "codec/block_emitter.h"
#include "codec/lz_token.h"

namespace lha {

struct OptimalSettings {
    unsigned depth;        // tree nodes visited per position
    unsigned niceLength;   // a match this long is taken without pricing the bytes it covers
    unsigned passes;       // most parses per stretch; each after the first uses the previous one's
                           // codes
    unsigned freshPasses;  // most parses per stretch from rough prices, kept where smaller
    unsigned blockBytes;   // input bytes parsed together
    bool reparse;          // parse each block once more, priced with its own codes
    unsigned warmBytes;    // history parsed first for its prices only
};

// Parses input[start, end); the bytes before `start` are only indexed, for matches to reach.
[[nodiscard]] Status parseOptimal(std::span<const std::uint8_t> input, std::size_t start,
                                  const LhParams& params, const OptimalSettings& settings,
                                  const BlockEmitter& emit);

}  // namespace lha
