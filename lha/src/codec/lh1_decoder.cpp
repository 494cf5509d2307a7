// -lh1-: LZSS over a 4 KiB space-filled window; literals and match lengths share one adaptive
// Huffman tree, positions use a fixed code for their upper 6 bits.
#include <array>

#include "codec/adaptive_tree.h"
#include "codec/bit_reader.h"
#include "codec/huffman_decoder.h"
#include "codec/output_window.h"
#include "codec/stream_decoders.h"

namespace lha {
namespace {

constexpr unsigned kWindow = 4096;
constexpr unsigned kSymbols = 314;  // 256 literals + lengths 3..60
constexpr unsigned kLengthBase = 253;

// Upper 6 bits of a position: 1 code of 3 bits, 3 of 4, 8 of 5, 12 of 6, 24 of 7, 16 of 8.
HuffmanDecoder makePositionCode() {
    std::array<std::uint8_t, 64> lengths{};
    unsigned s = 0;
    for (auto [count, len] : {std::pair{1u, 3}, {3u, 4}, {8u, 5}, {12u, 6}, {24u, 7}, {16u, 8}})
        for (unsigned k = 0; k < count; ++k) lengths[s++] = static_cast<std::uint8_t>(len);
    HuffmanDecoder code(8, 64);
    [[maybe_unused]] Status st = code.build(lengths);
    return code;
}

}  // namespace

Status decodeLh1(ByteInput& packed, std::uint64_t originalSize, OutputSink& sink) {
    static const HuffmanDecoder positions = makePositionCode();
    BitReader in(packed);
    AdaptiveTree<kSymbols> tree;
    OutputWindow out(kWindow, originalSize);
    while (!out.finished()) {
        const OutputWindow::Segment seg = out.segment();
        std::uint8_t* p = seg.cur;
        while (p < seg.end) {
            const unsigned c = tree.decode(in);
            if (c < 256) {
                *p++ = static_cast<std::uint8_t>(c);
                continue;
            }
            const std::size_t len = c - kLengthBase;
            in.refill();
            const std::uint32_t upper = positions.decode(in);
            const std::size_t dist = (upper << 6 | in.take(6)) + 1;
            if (len > static_cast<std::size_t>(seg.limit - p))
                return in.overrun() ? Error::Truncated : Error::BadData;
            copyMatch(p, dist, len);
            p += len;
            if (in.farPastEnd()) return Error::Truncated;
        }
        if (in.overrun()) return Error::Truncated;
        if (Status st = out.commit(p, sink); !st) return st;
    }
    return {};
}

}  // namespace lha
