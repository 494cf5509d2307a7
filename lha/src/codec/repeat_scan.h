// The quick scan that tells data with repeats from data with (almost) none before any parse:
// probes of a table of three-byte hashes find the bytes inside repeats of view[history, end)
// (matches of four bytes or more within the window, of three within kNearFor3, which is where
// the parsers take 3-byte matches); the history is indexed first. Fast and blind to most
// matches but the latest of each kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lha {

inline constexpr unsigned kNearFor3 = 2560;

// Beyond this many bytes only every fourth position is indexed and every third asked, about a
// gigabyte a second: the steps share no factor, so that a repeat of 4 * 3 + 3 bytes or more
// always shows, at a position asked where its earlier copy is indexed, and shorter ones often
// do. Within it every position is both: the few repeats of a small file, where a table's bytes
// weigh most, decide whether packing it pays.
inline constexpr std::size_t kScanEveryPositionUpTo = 16384;

struct Repeats {
    std::uint64_t bytes = 0;      // in every repeat found
    std::uint64_t longBytes = 0;  // in those of four bytes or more
};

// Stops once `enough` bytes are found in repeats. The scan's table is made in `table`
// (whatever it holds): at most 2^15 words where every position is scanned, and 2^16 for the
// 64 KiB window.
Repeats quickRepeats(std::span<const std::uint8_t> view, std::size_t history, unsigned window,
                     std::uint64_t enough, std::vector<std::uint32_t>& table);

}  // namespace lha
