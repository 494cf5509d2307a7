// Longest-match search over hash chains, for the greedy and lazy parsers.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "codec/lz_token.h"
#include "codec/match_finder.h"
#include "codec/match_length.h"

namespace lha {

// The finder's tables, which a caller may keep from finder to finder (see LazyScratch). Only
// finders may write them: each takes on what the last one left in `head` and `prev` as lying
// below `nextRef`, out of its reach, uncleared.
struct HashChainTables {
    std::vector<std::uint32_t> head;   // latest position by five-byte hash
    std::vector<std::uint16_t> prev;   // by position: distance to the chain's next member
    std::vector<std::uint16_t> near4;  // low 16 bits of the latest position by 4-byte hash
    std::vector<std::uint16_t> near3;  // the same by three-byte hash
    // The first reference of the next finder, beyond every one in `head` and `prev`; 0 when
    // they must be cleared.
    std::uint32_t nextRef = 0;
};

class HashChainFinder {
  public:
    // `maxChain` candidates are tried per search; a match of `niceLength` ends the search;
    // a 3-byte match farther than `tooFarFor3` is not worth its position bits and is ignored.
    // The chains link positions that share five bytes, so that a search steps over no
    // candidate that could only give four; the nearest 4-byte and 3-byte groups come from
    // tables of the latest position per hash. Windows up to 64 KiB.
    // The finder clears `tables` and uses them while it lives.
    HashChainFinder(std::span<const std::uint8_t> input, unsigned windowSize, unsigned maxChain,
                    unsigned niceLength, unsigned tooFarFor3, unsigned goodLength,
                    HashChainTables& tables);

    // Longest match at `pos` (earlier positions only, within the window) if it is longer than
    // `beat`, else none; inserts `pos`. Positions must be inserted in increasing order, each
    // once (by this call or insert()). A `beat` of `goodLength` or more already is a good
    // match, and only a quarter of the chain is searched for a better one.
    // Inlined into the parser's two calls: a call would cost as much as the search of a short
    // chain.
    [[gnu::always_inline]] Match findAndInsert(std::size_t pos, unsigned beat = 0) {
        const std::size_t remaining = input_.size() - pos;
        if (remaining < 8) return findNearEnd(pos, beat);
        const std::uint8_t* cur = input_.data() + pos;
        const std::uint32_t curRef = ref(pos);
        std::uint32_t distance = link(slots(), cur, curRef);
        const std::uint32_t first = load32(cur);
        const std::uint32_t near4 = swap(near4_[near4Slot(first)], curRef);
        const std::uint32_t near3 = swap(near3_[near3Slot(cur, first)], curRef);

        const unsigned limit = remaining < kMaxMatch ? static_cast<unsigned>(remaining) : kMaxMatch;
        Match best;
        if (beat >= limit) return best;
        // Chain members share five bytes (but for hash collisions): a match from the chain is
        // longer than four.
        unsigned bestLen = beat > 4 ? beat : 4;
        unsigned chain = beat >= goodLength_ ? (maxChain_ + 3) / 4 : maxChain_;
        // In locals: the loads of the chain would otherwise make the compiler read the members
        // again at every step.
        const std::uint16_t* prev = prev_;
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
        if (best.length == 0) best = nearMatchAhead(pos, curRef, near4, near3, first, limit, beat);
        return best;
    }

    void insert(std::size_t pos) {
        if (input_.size() - pos < 8) {
            findNearEnd(pos, kMaxMatch);
            return;
        }
        insertAhead(slots(), input_.data() + pos, ref(pos));
    }

    // insert() of each position of [from, to), in increasing order, the tables' places and
    // the references kept in registers. Inlined into the parser's calls, as findAndInsert().
    [[gnu::always_inline]] void insertRange(std::size_t from, std::size_t to) {
        std::size_t q = from;
        // Positions with eight bytes left, whose references follow one another.
        const std::size_t ahead = input_.size() >= 8 ? input_.size() - 7 : 0;
        if (q < to && q < ahead) {
            std::uint32_t curRef = ref(q);
            const std::size_t end = std::min({to, ahead, refs_.steadyThrough() + 1});
            const Slots s = slots();
            for (const std::uint8_t* data = input_.data(); q < end; ++q, ++curRef)
                insertAhead(s, data + q, curRef);
        }
        for (; q < to; ++q) insert(q);
    }

    // Starts loading the table slots that a search at `pos` will use, so that they arrive
    // while the positions before it are inserted.
    void prefetch(std::size_t pos) const {
        if (input_.size() - pos < 8) return;
        const std::uint8_t* p = input_.data() + pos;
        __builtin_prefetch(&head_[hash5(p, hashShift_)]);
        const std::uint32_t first = load32(p);
        __builtin_prefetch(&near4_[near4Slot(first)]);
        __builtin_prefetch(&near3_[near3Slot(p, first)]);
    }

  private:
    // Bits of the table of the latest position per four-byte hash: fewer lose 4-byte matches
    // to collisions.
    static constexpr unsigned kNear4Bits = 15;

    static std::uint32_t load32(const std::uint8_t* p) {
        std::uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    // Hash of the five bytes at `p` (eight readable) into 64 - `shift` bits.
    static std::uint32_t hash5(const std::uint8_t* p, unsigned shift) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        if constexpr (std::endian::native == std::endian::little) {
            v <<= 24;
        } else {
            v >>= 24;
        }
        return static_cast<std::uint32_t>((v * 0x9E3779B97F4A7C15ull) >> shift);
    }
    // hash4() and hash3() of the bytes at `p`, from `first`, their first four.
    static std::uint32_t near4Slot(std::uint32_t first) {
        return (first * 2654435761u) >> (32 - kNear4Bits);
    }
    static std::uint32_t near3Slot(const std::uint8_t* p, std::uint32_t first) {
        if constexpr (std::endian::native == std::endian::little) {
            return ((first & 0xFFFFFFu) * 2654435761u) >> (32 - kHash3Bits);
        } else {
            return hash3(p, kHash3Bits);
        }
    }
    static std::uint32_t swap(std::uint16_t& slot, std::uint32_t curRef) {
        const std::uint32_t old = slot;
        slot = static_cast<std::uint16_t>(curRef);
        return old;
    }

    // The tables' places and what indexes them, as locals: a store to a table could otherwise
    // be the store to a member, which the compiler then reads again after each.
    struct Slots {
        std::uint32_t* head;
        std::uint16_t* prev;
        std::uint16_t* near4;
        std::uint16_t* near3;
        unsigned hashShift;
        std::uint32_t mask;
        unsigned window;
    };
    Slots slots() const { return {head_, prev_, near4_, near3_, hashShift_, mask_, window_}; }

    // Puts the position `curRef` at the head of its chain; returns the distance to the next
    // member, 0 when there is none within the window (references start beyond the largest
    // window: an empty slot is out of reach, as is every slot an earlier finder left).
    static std::uint32_t link(const Slots& s, const std::uint8_t* cur, std::uint32_t curRef) {
        std::uint32_t& head = s.head[hash5(cur, s.hashShift)];
        std::uint32_t distance = curRef - head;
        // Without a branch: whether the chain goes on is no better predicted than a coin.
        distance &= 0u - static_cast<std::uint32_t>(distance <= s.window);
        head = curRef;
        // A distance of 64 KiB (the -lh7- window's last position) does not fit and ends the
        // chain instead.
        s.prev[curRef & s.mask] = static_cast<std::uint16_t>(distance);
        return distance;
    }

    // insert() where eight bytes are left.
    static void insertAhead(const Slots& s, const std::uint8_t* cur, std::uint32_t curRef) {
        link(s, cur, curRef);
        const std::uint32_t first = load32(cur);
        s.near4[near4Slot(first)] = static_cast<std::uint16_t>(curRef);
        s.near3[near3Slot(cur, first)] = static_cast<std::uint16_t>(curRef);
    }

    // The nearest 4-byte group, else the nearest 3-byte one if near enough to pay, when the
    // chain has no match. The tables keep the low 16 bits of a position: a slot last written
    // 64 KiB or more ago points at some later position, which the comparison then rejects (or
    // finds a true match at).
    Match nearMatch(std::size_t pos, std::uint32_t curRef, std::uint32_t near4, std::uint32_t near3,
                    unsigned limit, unsigned beat) const {
        const std::uint8_t* cur = input_.data() + pos;
        if (beat < 4) {
            const std::uint32_t d = (curRef - near4) & 0xFFFFu;
            if (d != 0 && d <= window_ && d <= pos) {
                const unsigned len = matchLength(cur - d, cur, limit);
                if (len >= 4 && len > beat) return {len, d};
            }
        }
        if (beat < 3) {
            const std::uint32_t d = (curRef - near3) & 0xFFFFu;
            if (d != 0 && d <= tooFarFor3_ && d <= pos) {
                const unsigned len = matchLength(cur - d, cur, limit);
                if (len >= 3) return {len, d};
            }
        }
        return {};
    }

    // All ones when a candidate `d` back is a position before `pos` within `most`, else 0.
    static std::uint32_t inReach(std::uint32_t d, unsigned most, std::size_t pos) {
        return 0u - static_cast<std::uint32_t>((d - 1 < most) & (d <= pos));
    }

    // nearMatch() where eight bytes are left (limit >= 8), `first` being the four at `pos`.
    // Whether a table's candidate is in reach and starts with the same bytes is one branch,
    // not three poorly predicted ones: a candidate out of reach is compared with the position
    // itself, and the comparison then ignored.
    Match nearMatchAhead(std::size_t pos, std::uint32_t curRef, std::uint32_t near4,
                         std::uint32_t near3, std::uint32_t first, unsigned limit,
                         unsigned beat) const {
        const std::uint8_t* cur = input_.data() + pos;
        if (beat < 4) {
            const std::uint32_t d = (curRef - near4) & 0xFFFFu;
            const std::uint32_t reach = inReach(d, window_, pos);
            const std::uint32_t at = d & reach;
            if (((load32(cur - at) ^ first) | ~reach) == 0)
                return {4 + matchLength(cur - at + 4, cur + 4, limit - 4), d};
        }
        if (beat < 3) {
            // The first three bytes of a load32() are its low ones on a little-endian machine.
            constexpr std::uint32_t kFirst3 =
                std::endian::native == std::endian::little ? 0xFFFFFFu : 0xFFFFFF00u;
            const std::uint32_t d = (curRef - near3) & 0xFFFFu;
            const std::uint32_t reach = inReach(d, tooFarFor3_, pos);
            const std::uint32_t at = d & reach;
            if ((((load32(cur - at) ^ first) & kFirst3) | ~reach) == 0)
                return {3 + matchLength(cur - at + 3, cur + 3, limit - 3), d};
        }
        return {};
    }

    // The last seven positions, too close to the end for the chains: only the nearest
    // groups.
    Match findNearEnd(std::size_t pos, unsigned beat) {
        const std::size_t remaining = input_.size() - pos;
        if (remaining < 3) return {};
        const std::uint8_t* cur = input_.data() + pos;
        const std::uint32_t curRef = ref(pos);
        // A 4-byte group that does not fit is looked up as no match.
        const std::uint32_t near4 =
            remaining >= 4 ? swap(near4_[hash4(cur, kNear4Bits)], curRef) : curRef;
        const std::uint32_t near3 = swap(near3_[hash3(cur, kHash3Bits)], curRef);
        const auto limit = static_cast<unsigned>(remaining);
        if (beat >= limit) return {};
        return nearMatch(pos, curRef, near4, near3, limit, beat);
    }

    std::uint32_t ref(std::size_t pos) { return refs_.ref(pos, tables_.head); }

    std::span<const std::uint8_t> input_;
    unsigned window_;
    unsigned maxChain_;
    unsigned niceLength_;
    unsigned tooFarFor3_;
    unsigned goodLength_;
    unsigned hashShift_;  // 64 - bits of the five-byte hash
    std::uint32_t mask_;
    PositionRefs refs_;
    HashChainTables& tables_;
    // The tables' bytes, read in the searches without a load of where they are each time.
    std::uint32_t* head_;
    std::uint16_t* prev_;
    std::uint16_t* near4_;
    std::uint16_t* near3_;
};

}  // namespace lha
