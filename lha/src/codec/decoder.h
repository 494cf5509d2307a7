// One entry point for every decodable method.
#pragma once

#include <cstdint>
#include <span>

#include "codec/byte_input.h"
#include "codec/method.h"
#include "codec/sink.h"
#include "common/error.h"

namespace lha {

// Decodes exactly `originalSize` bytes from `packed` into `sink`, in chunks of at most about
// 1 MiB (memory is bounded by the method's window plus a fixed chunk, never by `originalSize`).
// Corrupt streams give Error::BadData, streams that end too early Error::Truncated; methods it
// cannot decode Error::UnsupportedMethod. The CRC is the caller's business.
// The stream comes in pieces from `packed` (a file, read chunk by chunk).
[[nodiscard]] Status decode(Method method, ByteInput& packed, std::uint64_t originalSize,
                            OutputSink& sink);
// The same over a stream in memory.
[[nodiscard]] Status decode(Method method, std::span<const std::uint8_t> packed,
                            std::uint64_t originalSize, OutputSink& sink);

// -lh2- (adaptive trees, an early LHA 2 method) is read two ways, which differ only when a match
// starts within the first 64 bytes of output: the position tree's lone first leaf counts its
// uses (the reading of the archives known, and decode()'s) or keeps weight 1 (LHa for UNIX's).
// With `readingsDiffer`, nothing is written: decoding stops once it is known whether the two
// readings give different output, which it stores there.
enum class Lh2Reading { CountLoneLeaf, Uncounted };
[[nodiscard]] Status decodeLh2(ByteInput& packed, std::uint64_t originalSize, OutputSink& sink,
                               Lh2Reading reading, bool* readingsDiffer = nullptr);

}  // namespace lha
