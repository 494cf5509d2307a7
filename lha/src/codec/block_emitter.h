// The parsers' output side: tokens go out in blocks; the last call carries the end of input.
#pragma once

#include <functional>
#include <span>

#include "codec/lz_token.h"
#include "common/error.h"

namespace lha {

// Receives one block of 1..65535 tokens; `last` is true for the block that ends the stream.
using BlockEmitter = std::function<Status(std::span<const LzToken> tokens, bool last)>;

struct Frequencies;

// The same with the block's symbol counts, which the one who chose the block has already made.
using CountedEmitter =
    std::function<Status(std::span<const LzToken> tokens, const Frequencies& counts, bool last)>;

}  // namespace lha
