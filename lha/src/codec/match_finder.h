// What the match finders (hash_chain_finder.h, binary_tree_finder.h) share: the match they
// report, their hash sizes, and positions kept as 32-bit references in their tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace lha {

struct Match {
    unsigned length = 0;  // 0 when there is none of at least kMinMatch bytes
    unsigned distance = 0;
};

// Bits of the table of the latest position per three-byte hash.
inline constexpr unsigned kHash3Bits = 14;

// Bits of the main hash: more roots for the 32 and 64 KiB windows, so that fewer unrelated groups
// share a chain or tree and the bounded search reaches closer, longer matches.
constexpr unsigned mainHashBits(unsigned windowSize) {
    return windowSize > 8192 ? 16 : 15;
}

// Positions as stored in the finders' tables: pos + 1 (or pos + a chosen first reference), 0
// meaning empty. Before 32 bits run out (references beyond 3 GiB) the base moves and every table
// is rewritten; references that fall below the new base become empty, which only loses matches
// far outside any window.
class PositionRefs {
  public:
    // Position 0's reference is `first`, 1 to 1 GiB.
    explicit PositionRefs(std::uint32_t first = 1) : base_(std::size_t{1} - first) {}

    template <class... Tables>
    std::uint32_t ref(std::size_t pos, Tables&... tables) {
        if (pos - base_ >= kRebaseAt) [[unlikely]] {
            base_ += kRebaseBy;
            (rebase(tables), ...);
        }
        return static_cast<std::uint32_t>(pos - base_ + 1);
    }

    // After ref(pos), the last position whose reference follows from pos's without a rebase.
    std::size_t steadyThrough() const { return base_ + kRebaseAt - 1; }

  private:
    static void rebase(std::vector<std::uint32_t>& table) {
        for (std::uint32_t& r : table) r = r > kRebaseBy ? r - kRebaseBy : 0;
    }

    static constexpr std::size_t kRebaseAt = std::size_t{3} << 30;
    static constexpr std::uint32_t kRebaseBy = std::uint32_t{1} << 31;
    std::size_t base_;  // the position of reference 1, modulo 2^64
};

}  // namespace lha
