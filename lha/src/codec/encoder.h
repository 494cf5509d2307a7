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
    // 1 = fastest ... 9 = best (near-optimal parsing). The default balances speed and size.
    int level = 5;
};

// Writes the packed stream of `input` to `sink`. The stream is exactly what every reader
// accepts (no trailing byte; see the format note). A sink error (e.g. Error::Aborted when the
// caller sees the stream would not shrink) stops encoding and is returned.
[[nodiscard]] Status encode(std::span<const std::uint8_t> input, const EncoderOptions& options,
                            OutputSink& sink);

}  // namespace lha
