// The decoders behind lha::decode, one per family of methods.
#pragma once

#include <cstdint>

#include "codec/byte_input.h"
#include "codec/sink.h"
#include "common/error.h"

namespace lha {

// -lh4- .. -lh7-: static Huffman blocks over an LZ77 window of 2^dicBits bytes.
struct LhParams {
    unsigned dicBits;  // 12, 13, 15, 16
    unsigned np;       // position symbols: 14, 14, 16, 17
    unsigned pbit;     // bits of the position table's count: 4 or 5
};
[[nodiscard]] Status decodeLh(const LhParams& params, ByteInput& packed, std::uint64_t originalSize,
                              OutputSink& sink);

// -lh1-: adaptive Huffman with a 4 KiB window.
[[nodiscard]] Status decodeLh1(ByteInput& packed, std::uint64_t originalSize, OutputSink& sink);

// -lzs- and -lz5-: LZSS with absolute ring positions.
[[nodiscard]] Status decodeLzs(ByteInput& packed, std::uint64_t originalSize, OutputSink& sink);
[[nodiscard]] Status decodeLz5(ByteInput& packed, std::uint64_t originalSize, OutputSink& sink);

// LHark's -lh7-: the -lh7- block layout with its own length and position codes.
[[nodiscard]] Status decodeLhark(ByteInput& packed, std::uint64_t originalSize, OutputSink& sink);

// -lh3- (static blocks), one of the early LHA 2 methods, 8 KiB window. -lh2- is in decoder.h.
[[nodiscard]] Status decodeLh3(ByteInput& packed, std::uint64_t originalSize, OutputSink& sink);

// -pm1- and -pm2- (PMarc): literals as positions in a recency list; the last copy is cut at the
// declared size.
[[nodiscard]] Status decodePm1(ByteInput& packed, std::uint64_t originalSize, OutputSink& sink);
[[nodiscard]] Status decodePm2(ByteInput& packed, std::uint64_t originalSize, OutputSink& sink);

}  // namespace lha
