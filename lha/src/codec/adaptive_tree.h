// The adaptive Huffman tree of -lh1- and -lh2-: one leaf per literal/length symbol, counts kept
// ordered by node index, and counts halved with the tree rebuilt when the root reaches 0x8000.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>

#include "codec/bit_reader.h"

namespace lha {

// Decodes symbols with a Huffman tree that adjusts itself after each one. Counts never fall as the
// node index grows, siblings sit side by side and the root is last. decode() walks from the root
// to a leaf, one bit per step, then update() raises the counts from that leaf upwards and swaps
// nodes that fall out of order. A root count at the limit makes update() call rebuild() first.
template <unsigned kSymbols>
class AdaptiveTree {
    static constexpr unsigned kNodes = 2 * kSymbols - 1;  // T
    static constexpr unsigned kRoot = kNodes - 1;
    static constexpr std::uint16_t kRebuildAt = 0x8000;

  public:
    AdaptiveTree() {
        for (unsigned s = 0; s < kSymbols; ++s) {
            freq_[s] = 1;
            // Child values from kNodes up mark a leaf: 3 symbols give 5 nodes, and a child of 6
            // means symbol 1.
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
                // Passes all smaller counts: with counts 1 1 1 2, raising the first to 2 swaps it
                // with the third.
                unsigned m = n + 1;
                while (k > freq_[m + 1]) ++m;
                // Exchange nodes n and m, keeping the frequencies ordered.
                freq_[n] = freq_[m];
                freq_[m] = k;
                const unsigned a = child_[n];
                parent_[a] = static_cast<std::uint16_t>(m);
                // An internal node's child index names the first of two siblings, so both get the
                // new parent.
                if (a < kNodes) parent_[a + 1] = static_cast<std::uint16_t>(m);
                const unsigned b = child_[m];
                child_[m] = static_cast<std::uint16_t>(a);
                parent_[b] = static_cast<std::uint16_t>(n);
                if (b < kNodes) parent_[b + 1] = static_cast<std::uint16_t>(n);
                child_[n] = static_cast<std::uint16_t>(b);
                n = m;
            }
            // The root's parent is 0, which ends the climb; a leaf can sit at node 0 too, so the
            // test follows the count.
            n = parent_[n];
        } while (n != 0);
    }

    // Halves every count and rebuilds the internal nodes.
    void rebuild() {
        unsigned j = 0;
        for (unsigned i = 0; i < kNodes; ++i) {
            if (child_[i] >= kNodes) {
                // Rounding up keeps a count of 1 at 1, so no leaf drops to 0.
                freq_[j] = static_cast<std::uint16_t>((freq_[i] + 1) / 2);
                child_[j] = child_[i];
                ++j;
            }
        }
        unsigned i = 0;
        for (j = kSymbols; j < kNodes; ++j, i += 2) {
            const auto f = static_cast<std::uint16_t>(freq_[i] + freq_[i + 1]);
            // f is larger than either child's count, so the search stops at i + 1 at the latest
            // and the children stay in place.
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

}  // namespace lha
