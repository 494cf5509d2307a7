// Longest-match search over hash chains, for the greedy and lazy parsers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "codec/lz_token.h"
#include "codec/match_finder.h"
#include "codec/match_length.h"

namespace lha {

class HashChainFinder {
  public:
    // `maxChain` candidates are tried per search; a match of `niceLength` ends the search;
    // a 3-byte match farther than `tooFarFor3` is not worth its position bits and is ignored.
    // The chains link positions that share four bytes (far fewer useless candidates than
    // three), and a table of the latest position per three-byte hash still offers the nearest
    // 3-byte match. Windows up to 64 KiB.
    HashChainFinder(std::span<const std::uint8_t> input, unsigned windowSize, unsigned maxChain,
                    unsigned niceLength, unsigned tooFarFor3, unsigned goodLength = 32);

    // Longest match at `pos` (earlier positions only, within the window) if it is longer than
    // `beat`, else none; inserts `pos`. Positions must be inserted in increasing order, each
    // once (by this call or insert()). A `beat` of `goodLength` or more already is a good
    // match, and only a quarter of the chain is searched for a better one.
    Match findAndInsert(std::size_t pos, unsigned beat = 0) {
        const std::size_t remaining = input_.size() - pos;
        if (remaining < 4) return {};
        const std::uint8_t* cur = input_.data() + pos;
        const std::uint32_t first = load32(cur);
        const std::uint32_t h = hash4(cur, hashBits_);
        const std::uint32_t h3 = hash3(cur, kHash3Bits);
        const std::uint32_t curRef = ref(pos);
        const std::uint32_t head = head_[h];
        head_[h] = curRef;
        // The next search is most often one byte on: its head slot is loaded while this one runs.
        if (remaining > 4) __builtin_prefetch(&head_[hash4(cur + 1, hashBits_)]);
        // Distance to the chain's next member; 0 ends the chain (also for members out of reach).
        std::uint32_t distance = curRef - head;
        if (head == 0 || distance > window_) distance = 0;
        prev_[curRef & mask_] = static_cast<std::uint16_t>(distance);
        const std::uint32_t near = head3_[h3];
        head3_[h3] = curRef;

        const unsigned limit = remaining < kMaxMatch ? static_cast<unsigned>(remaining) : kMaxMatch;
        Match best;
        if (beat >= limit) return best;
        // Chain members share four bytes (but for hash collisions): a match to beat is at least
        // that long, and the nearest 3-byte one comes from head3_ below.
        unsigned bestLen = beat > 3 ? beat : 3;
        unsigned chain = beat >= goodLength_ ? (maxChain_ + 3) / 4 : maxChain_;
        // In locals: the loads of the chain would otherwise make the compiler read the members
        // again at every step.
        const std::uint16_t* prev = prev_.data();
        const std::uint32_t mask = mask_;
        const unsigned window = window_;
        const unsigned nice = niceLength_;
        // A candidate can only be longer if its four bytes ending at bestLen match too: one
        // load and compare rejects most of them.
        std::uint32_t tail = load32(cur + bestLen - 3);
        for (; distance != 0 && chain > 0; --chain) {
            const std::uint8_t* p = cur - distance;
            if (load32(p + bestLen - 3) == tail && load32(p) == first) {
                const unsigned len = 4 + matchLength(p + 4, cur + 4, limit - 4);
                if (len > bestLen) {
                    bestLen = len;
                    best = {len, distance};
                    if (len >= nice || len == limit) break;
                    tail = load32(cur + bestLen - 3);
                }
            }
            const std::uint32_t step = prev[(curRef - distance) & mask];
            distance = step == 0 ? 0 : distance + step;
            if (distance > window) break;
        }
        if (best.length == 0 && beat < 4) {
            // No four-byte match: the latest three-byte group, if near enough to pay.
            const std::uint32_t d3 = curRef - near;
            if (near != 0 && d3 <= tooFarFor3_) {
                const unsigned len = matchLength(cur - d3, cur, limit);
                if (len > (beat > 2 ? beat : 2)) best = {len, d3};
            }
        }
        return best;
    }

    void insert(std::size_t pos) {
        if (input_.size() - pos < 4) return;
        const std::uint8_t* cur = input_.data() + pos;
        const std::uint32_t h = hash4(cur, hashBits_);
        const std::uint32_t curRef = ref(pos);
        const std::uint32_t head = head_[h];
        std::uint32_t distance = curRef - head;
        if (head == 0 || distance > window_) distance = 0;
        prev_[curRef & mask_] = static_cast<std::uint16_t>(distance);
        head_[h] = curRef;
        head3_[hash3(cur, kHash3Bits)] = curRef;
    }

  private:
    static std::uint32_t load32(const std::uint8_t* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    std::uint32_t ref(std::size_t pos) { return refs_.ref(pos, head_, head3_); }

    std::span<const std::uint8_t> input_;
    unsigned window_;
    unsigned maxChain_;
    unsigned niceLength_;
    unsigned tooFarFor3_;
    unsigned goodLength_;
    unsigned hashBits_;
    std::uint32_t mask_;
    PositionRefs refs_;
    std::vector<std::uint32_t> head_;
    std::vector<std::uint16_t> prev_;   // by position: distance to the chain's next member
    std::vector<std::uint32_t> head3_;  // latest position by three-byte hash
};

}  // namespace lha
