// Encoders for -lh5-, -lh6- and -lh7-.
#pragma once

#include <cstdint>
#include <span>

#include "codec/method.h"
#include "codec/sink.h"
#include "common/error.h"

namespace lha {

struct EncoderOptions {
    Method method = Method::Lh5;  // Lh5, Lh6 or Lh7
    // 1..9, clamped. 1-2: greedy parsing over short hash chains (fastest); 3-7: lazy parsing
    // (one byte of look-ahead) over ever longer chains; 8-9: near-optimal parsing, a
    // shortest path through every match found in a binary tree, priced with the block's own
    // code statistics (9: two passes, deeper search). From level 3 on, block boundaries are
    // chosen by cost. Level 5, the default, writes -lh5- several times faster than the usual
    // archivers and no larger.
    int level = 5;
};

// Writes the packed stream of `input` to `sink`. The stream is exactly what every reader
// accepts (no trailing byte; see the format note). A sink error (e.g. Error::Aborted when the
// caller sees the stream would not shrink) stops encoding and is returned.
[[nodiscard]] Status encode(std::span<const std::uint8_t> input, const EncoderOptions& options,
                            OutputSink& sink);

}  // namespace lha
