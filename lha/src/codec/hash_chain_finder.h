// Longest-match search over hash chains, for the greedy and lazy parsers.
#pragma once

#include <cstddef>
#include <cstdint>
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
    // With `hashBytes` 4 the chains link positions that share four bytes (far fewer useless
    // candidates) and a table of the latest position per three-byte hash still offers the
    // nearest 3-byte match.
    HashChainFinder(std::span<const std::uint8_t> input, unsigned windowSize, unsigned maxChain,
                    unsigned niceLength, unsigned tooFarFor3, unsigned hashBytes = 3,
                    unsigned goodLength = 32);

    // Longest match at `pos` (earlier positions only, within the window) if it is longer than
    // `beat`, else none; inserts `pos`. Positions must be inserted in increasing order, each
    // once (by this call or insert()). A `beat` of `goodLength` or more already is a good
    // match, and only a quarter of the chain is searched for a better one.
    Match findAndInsert(std::size_t pos, unsigned beat = 0) {
        const std::size_t remaining = input_.size() - pos;
        if (remaining < hashBytes_) return {};
        const std::uint8_t* cur = input_.data() + pos;
        const std::uint32_t h = hashAt(cur);
        const std::uint32_t curRef = ref(pos);
        std::uint32_t cand = head_[h];
        head_[h] = curRef;
        prev_[curRef & mask_] = cand;

        const unsigned limit = remaining < kMaxMatch ? static_cast<unsigned>(remaining) : kMaxMatch;
        Match best;
        if (beat >= limit) {
            if (hashBytes_ == 4) head3_[hash3(cur, kHash3Bits)] = curRef;
            return best;
        }
        unsigned bestLen = beat > kMinMatch - 1 ? beat : kMinMatch - 1;
        unsigned chain = beat >= goodLength_ ? (maxChain_ + 3) / 4 : maxChain_;
        // In locals: the loads of the chain would otherwise make the compiler read the members
        // again at every step.
        const std::uint32_t* prev = prev_.data();
        const std::uint32_t mask = mask_;
        const unsigned window = window_;
        const unsigned nice = niceLength_;
        for (; chain > 0 && cand != 0; --chain) {
            const std::uint32_t distance = curRef - cand;
            if (distance > window) break;
            const std::uint8_t* p = cur - distance;
            if (p[bestLen] == cur[bestLen] && p[0] == cur[0]) {
                const unsigned len = matchLength(p, cur, limit);
                if (len > bestLen) {
                    bestLen = len;
                    best = {len, distance};
                    if (len >= nice || len == limit) break;
                }
            }
            cand = prev[cand & mask];
        }
        if (hashBytes_ == 4 && bestLen < 4) {
            // The chains only hold four-byte groups: ask the latest three-byte one.
            const std::uint32_t near = head3_[hash3(cur, kHash3Bits)];
            const std::uint32_t distance = curRef - near;
            if (near != 0 && distance <= tooFarFor3_) {
                const std::uint8_t* p = cur - distance;
                const unsigned len = matchLength(p, cur, limit);
                if (len > bestLen) best = {len, distance};
            }
        }
        if (hashBytes_ == 4) head3_[hash3(cur, kHash3Bits)] = curRef;
        if (best.length == kMinMatch && best.distance > tooFarFor3_) return {};
        return best;
    }

    void insert(std::size_t pos) {
        if (input_.size() - pos < hashBytes_) return;
        const std::uint32_t h = hashAt(input_.data() + pos);
        const std::uint32_t curRef = ref(pos);
        prev_[curRef & mask_] = head_[h];
        head_[h] = curRef;
        if (hashBytes_ == 4) head3_[hash3(input_.data() + pos, kHash3Bits)] = curRef;
    }

  private:
    std::uint32_t hashAt(const std::uint8_t* p) const {
        return hashBytes_ == 4 ? hash4(p, hashBits_) : hash3(p, hashBits_);
    }
    std::uint32_t ref(std::size_t pos) { return refs_.ref(pos, head_, prev_, head3_); }

    std::span<const std::uint8_t> input_;
    unsigned window_;
    unsigned maxChain_;
    unsigned niceLength_;
    unsigned tooFarFor3_;
    unsigned hashBytes_;
    unsigned goodLength_;
    unsigned hashBits_;
    std::uint32_t mask_;
    PositionRefs refs_;
    std::vector<std::uint32_t> head_;
    std::vector<std::uint32_t> prev_;
    std::vector<std::uint32_t> head3_;  // latest position by three-byte hash (four-byte chains)
};

}  // namespace lha
