// Match finder over binary trees (one tree per 4-byte hash, ordered by the bytes that follow):
// gives, per position, the closest match of every length that improves on the shorter ones,
// which is what the optimal parser needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/lz_token.h"
#include "codec/match_finder.h"

namespace lha {

class BinaryTreeFinder {
  public:
    // At most `depth` tree nodes are visited per position. Comparisons stop at `niceLength`
    // (which bounds the work in long repeats); only a match of that length is then extended
    // as far as it goes.
    BinaryTreeFinder(std::span<const std::uint8_t> input, unsigned windowSize, unsigned depth,
                     unsigned niceLength);

    // Writes the matches at `pos` into `out` (room for kMaxMatch entries), lengths strictly
    // increasing and distances increasing with them, and inserts `pos`. Returns their number.
    // Positions must be visited in increasing order, each once (by this call or skip()).
    unsigned findMatches(std::size_t pos, Match* out) { return walk(pos, out); }
    void skip(std::size_t pos) { walk(pos, nullptr); }

    // Forgets every position, to visit the input again from the start.
    void reset();

  private:
    unsigned walk(std::size_t pos, Match* out);
    std::uint32_t ref(std::size_t pos) { return refs_.ref(pos, head_, head3_, tree_); }

    std::span<const std::uint8_t> input_;
    unsigned window_;
    unsigned depth_;
    unsigned niceLength_;
    unsigned hashBits_;
    std::uint32_t mask_;
    PositionRefs refs_;
    std::vector<std::uint32_t> head_;   // tree roots by four-byte hash
    std::vector<std::uint32_t> head3_;  // latest position by three-byte hash
    std::vector<std::uint32_t> tree_;   // two children per ring slot: [smaller, larger]
};

}  // namespace lha
