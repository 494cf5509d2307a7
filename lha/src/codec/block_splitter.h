// Block boundaries by cost: a run of tokens becomes the blocks that take the fewest bits,
// tables included.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "codec/block_emitter.h"
#include "codec/lz_token.h"

namespace lha {

// Emits `tokens` (at most 65535) as one block, or as halves (recursively, down to
// `minCodes`) wherever the two halves with their own tables are smaller than the whole.
// `last` marks the final tokens of the stream. Each token is counted once.
[[nodiscard]] Status emitSplit(std::span<const LzToken> tokens, bool last, const LhParams& params,
                               std::size_t minCodes, const CountedEmitter& emit);

// The ends of blocks (each at most 65535 tokens) that write `tokens` in few bits: the cheapest
// split on a grid of boundaries (finer for shorter runs) by estimated sizes, each block then
// halved and each boundary moved while that pays at exact sizes.
std::vector<std::size_t> cheapestBlockEnds(std::span<const LzToken> tokens, const LhParams& params);

}  // namespace lha
