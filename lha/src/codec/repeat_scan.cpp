// The quick repeat scan: see repeat_scan.h.
#include "codec/repeat_scan.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "codec/lz_token.h"
#include "codec/match_length.h"

namespace lha {
namespace {

// quickRepeats() with the steps, and the table of `bits` bits, it chose, in `table`.
template <unsigned kIndexStep, unsigned kProbeStep>
Repeats scanRepeats(std::span<const std::uint8_t> view, std::size_t history, unsigned window,
                    std::uint64_t enough, unsigned bits, std::vector<std::uint32_t>& table) {
    // By hash: the latest position + 1 (0: none). Where every fourth position is asked, its four
    // bytes beside it: they answer "same three bytes?" without a load from the far position,
    // which on noise is nearly every probe. Where every position is, the view is a small
    // file's, whose bytes the nearer caches hold anyway.
    constexpr bool kBytesBeside = kIndexStep > 1;
    constexpr std::size_t kWords = kBytesBeside ? 2 : 1;
    table.assign(kWords << bits, 0);
    std::uint32_t* latest = table.data();
    const std::uint8_t* d = view.data();
    const std::size_t n = view.size();
    const unsigned shift = 32 - bits;
    auto four = [d](std::size_t pos) {
        std::uint32_t v;
        std::memcpy(&v, d + pos, 4);
        return v;
    };
    auto slotOf = [shift](std::uint32_t v) {
        return kWords * (((v & 0xFFFFFFu) * 2654435761u) >> shift);
    };
    auto index = [&](std::size_t pos) {
        const std::uint32_t v = four(pos);
        std::uint32_t* slot = latest + slotOf(v);
        slot[0] = static_cast<std::uint32_t>(pos + 1);
        if constexpr (kBytesBeside) slot[1] = v;
    };
    // The four bytes of the position in `slot`, which is not empty.
    auto bytesOf = [&](const std::uint32_t* slot) {
        if constexpr (kBytesBeside) {
            return slot[1];
        } else {
            return four(slot[0] - 1);
        }
    };
    auto indexedFrom = [](std::size_t pos) {
        return (pos + kIndexStep - 1) / kIndexStep * kIndexStep;
    };
    for (std::size_t q = 0; q < history && q + 4 <= n; q += kIndexStep) index(q);
    auto askedFrom = [](std::size_t pos) {
        return (pos + kProbeStep - 1) / kProbeStep * kProbeStep;
    };
    // Whether the slot of the three bytes at `pos` holds the same three (an empty one, zeros).
    auto alike = [&](std::size_t pos) {
        const std::uint32_t here = four(pos);
        return ((latest[slotOf(here) + 1] ^ here) & 0xFFFFFFu) == 0;
    };
    Repeats covered;
    std::size_t counted = history;  // the bytes before it are in a repeat already counted
    // The positions asked are multiples of kProbeStep, those indexed of kIndexStep.
    std::size_t pos = askedFrom(history);
    std::size_t nextIndexed = indexedFrom(history);
    while (pos + 4 <= n) {
        if constexpr (kIndexStep == 4 && kProbeStep == 3) {
            // Where both steps' pattern starts again, 12 bytes at a time while no slot holds
            // bytes alike: positions 0, 3, 6 and 9 asked, 0, 4 and 8 indexed after the one
            // before them is asked. At bytes alike the loop below takes over at that position,
            // asking it again, as if it had done everything before.
            while (pos % 12 == 0 && nextIndexed == pos && pos + 16 <= n) {
                if (alike(pos)) break;
                index(pos);
                nextIndexed = pos + 4;
                if (alike(pos + 3)) {
                    pos += 3;
                    break;
                }
                index(pos + 4);
                nextIndexed = pos + 8;
                if (alike(pos + 6)) {
                    pos += 6;
                    break;
                }
                index(pos + 8);
                nextIndexed = pos + 12;
                if (alike(pos + 9)) {
                    pos += 9;
                    break;
                }
                pos += 12;
            }
        }
        const std::uint32_t here = four(pos);
        const std::uint32_t* slot = latest + slotOf(here);
        // Read before the position below is indexed, which may take the slot.
        const std::uint32_t seen = slot[0];
        const std::uint32_t diff = kBytesBeside || seen != 0 ? bytesOf(slot) ^ here : ~0u;
        // Indexed after this position is asked, before the next one is.
        if (nextIndexed < pos + kProbeStep && nextIndexed + 4 <= n) {
            index(nextIndexed);
            nextIndexed += kIndexStep;
        }
        // An empty slot is position 0 and fails the distance tests.
        if ((diff & 0xFFFFFFu) != 0 || seen == 0) [[likely]] {
            pos += kProbeStep;
            continue;
        }
        const std::size_t source = seen - 1;
        const std::size_t distance = pos - source;
        if ((diff == 0 && distance - 1 < window) || distance - 1 < kNearFor3) {
            const auto limit = static_cast<unsigned>(std::min<std::size_t>(kMaxMatch, n - pos));
            const unsigned ahead = matchLength(d + source, d + pos, limit);
            // The repeat may have begun up to both steps before: no earlier position of it
            // was asked where its copy was indexed.
            unsigned back = 0;
            while (back + 1 < kIndexStep * kProbeStep && pos - back > counted && source > back &&
                   d[pos - back - 1] == d[source - back - 1]) {
                ++back;
            }
            const unsigned len = back + ahead;
            covered.bytes += len;
            if (len >= 4) covered.longBytes += len;
            if (covered.bytes >= enough) break;
            counted = pos + (ahead > 0 ? ahead : 1);
            pos = askedFrom(counted);
            nextIndexed = std::max(nextIndexed, indexedFrom(counted));
        } else {
            pos += kProbeStep;
        }
    }
    return covered;
}

}  // namespace

// Stops once `enough` bytes are found in repeats.
Repeats quickRepeats(std::span<const std::uint8_t> view, std::size_t history, unsigned window,
                     std::uint64_t enough, std::vector<std::uint32_t>& table) {
    const std::size_t n = view.size();
    if (n < 4) return {};
    // Every position: few enough collisions to lose hardly any repeat, in a table no larger
    // than the view needs (a small file is one small piece). Sparse: slots for twice the
    // positions indexed in a window, so that most stay until the window has passed them, and
    // the 8 KiB window's table stays in the nearest cache.
    if (n - history <= kScanEveryPositionUpTo) {
        const auto bits = static_cast<unsigned>(std::min<std::size_t>(15, std::bit_width(n) + 3));
        return scanRepeats<1, 1>(view, history, window, enough, bits, table);
    }
    const auto bits = static_cast<unsigned>(std::bit_width(window / 4));
    return scanRepeats<4, 3>(view, history, window, enough, bits, table);
}

}  // namespace lha
