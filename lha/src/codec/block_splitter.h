// Block boundaries by cost: a run of tokens becomes the blocks that take the fewest bits,
// tables included.
#pragma once

#include <cstddef>
#include <span>

#include "codec/block_emitter.h"
#include "codec/lz_token.h"

namespace lha {

// Emits `tokens` (at most 65535) as one block, or as halves (recursively, down to
// `minCodes`) wherever the two halves with their own tables are smaller than the whole.
// `last` marks the final tokens of the stream.
[[nodiscard]] Status emitSplit(std::span<const LzToken> tokens, bool last, const LhParams& params,
                               std::size_t minCodes, const BlockEmitter& emit);

}  // namespace lha
