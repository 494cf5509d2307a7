// -lh1-: LZSS over a 4 KiB space-filled window; literals and match lengths share one adaptive
// Huffman tree, positions use a fixed code for their upper 6 bits.
#include <array>
#include <cstring>

#include "codec/bit_reader.h"
#include "codec/huffman_decoder.h"
#include "codec/output_window.h"
#include "codec/stream_decoders.h"

namespace lha {
namespace {

constexpr unsigned kWindow = 4096;
constexpr unsigned kSymbols = 314;             // 256 literals + lengths 3..60
constexpr unsigned kNodes = 2 * kSymbols - 1;  // T
constexpr unsigned kRoot = kNodes - 1;
constexpr unsigned kLengthBase = 253;
constexpr std::uint16_t kRebuildAt = 0x8000;

class AdaptiveTree {
  public:
    AdaptiveTree() {
        for (unsigned s = 0; s < kSymbols; ++s) {
            freq_[s] = 1;
            child_[s] = static_cast<std::uint16_t>(kNodes + s);
            parent_[kNodes + s] = static_cast<std::uint16_t>(s);
        }
        unsigned i = 0;
        for (unsigned j = kSymbols; j < kNodes; ++j, i += 2) {
            freq_[j] = static_cast<std::uint16_t>(freq_[i] + freq_[i + 1]);
            child_[j] = static_cast<std::uint16_t>(i);
            parent_[i] = parent_[i + 1] = static_cast<std::uint16_t>(j);
        }
        freq_[kNodes] = 0xFFFF;  // sentinel for the search in update()
        parent_[kRoot] = 0;
    }

    unsigned decode(BitReader& in) {
        unsigned n = child_[kRoot];
        while (n < kNodes) {
            if (in.available() == 0) in.refill();
            n = child_[n + in.take(1)];
        }
        const unsigned symbol = n - kNodes;
        update(symbol);
        return symbol;
    }

  private:
    void update(unsigned symbol) {
        if (freq_[kRoot] == kRebuildAt) rebuild();
        unsigned n = parent_[kNodes + symbol];
        do {
            const std::uint16_t k = ++freq_[n];
            if (k > freq_[n + 1]) {
                unsigned m = n + 1;
                while (k > freq_[m + 1]) ++m;
                // Exchange nodes n and m, keeping the frequencies ordered.
                freq_[n] = freq_[m];
                freq_[m] = k;
                const unsigned a = child_[n];
                parent_[a] = static_cast<std::uint16_t>(m);
                if (a < kNodes) parent_[a + 1] = static_cast<std::uint16_t>(m);
                const unsigned b = child_[m];
                child_[m] = static_cast<std::uint16_t>(a);
                parent_[b] = static_cast<std::uint16_t>(n);
                if (b < kNodes) parent_[b + 1] = static_cast<std::uint16_t>(n);
                child_[n] = static_cast<std::uint16_t>(b);
                n = m;
            }
            n = parent_[n];
        } while (n != 0);
    }

    // Halves every count and rebuilds the internal nodes.
    void rebuild() {
        unsigned j = 0;
        for (unsigned i = 0; i < kNodes; ++i) {
            if (child_[i] >= kNodes) {
                freq_[j] = static_cast<std::uint16_t>((freq_[i] + 1) / 2);
                child_[j] = child_[i];
                ++j;
            }
        }
        unsigned i = 0;
        for (j = kSymbols; j < kNodes; ++j, i += 2) {
            const auto f = static_cast<std::uint16_t>(freq_[i] + freq_[i + 1]);
            unsigned k = j - 1;
            while (f < freq_[k]) --k;
            ++k;
            std::memmove(&freq_[k + 1], &freq_[k], (j - k) * sizeof freq_[0]);
            std::memmove(&child_[k + 1], &child_[k], (j - k) * sizeof child_[0]);
            freq_[k] = f;
            child_[k] = static_cast<std::uint16_t>(i);
        }
        for (i = 0; i < kNodes; ++i) {
            const unsigned a = child_[i];
            parent_[a] = static_cast<std::uint16_t>(i);
            if (a < kNodes) parent_[a + 1] = static_cast<std::uint16_t>(i);
        }
    }

    std::array<std::uint16_t, kNodes + 1> freq_{};
    std::array<std::uint16_t, kNodes> child_{};
    std::array<std::uint16_t, kNodes + kSymbols> parent_{};
};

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
    AdaptiveTree tree;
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
