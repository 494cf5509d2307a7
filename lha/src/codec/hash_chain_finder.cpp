// Set-up of the hash-chain match finder.
#include "codec/hash_chain_finder.h"

namespace lha {

HashChainFinder::HashChainFinder(std::span<const std::uint8_t> input, unsigned windowSize,
                                 unsigned maxChain, unsigned niceLength, unsigned tooFarFor3,
                                 unsigned goodLength, HashChainTables& tables)
    : input_(input),
      window_(windowSize),
      maxChain_(maxChain),
      niceLength_(niceLength),
      tooFarFor3_(tooFarFor3),
      goodLength_(goodLength),
      hashShift_(64 - mainHashBits(windowSize)),
      // One window: a slot is reused by the position one window on, when it is inserted. Only
      // a search from there can still reach the slot's old position (at the window's very
      // distance), and it reads the new link, which like the old one leads beyond the window
      // or nowhere: the chain ends there either way. Half the table stays in the nearer cache.
      mask_(windowSize - 1),
      tables_(tables) {
    // References start more than the largest window beyond the last finder's, so that the
    // slots it left in the chains' tables are out of reach, as empty ones are, and need no
    // clearing; the chains from slots in reach lead only to links this finder wrote. They stay
    // pos + 1 modulo 64 Ki: the nearest-group tables keep their low 16 bits, which must point
    // where they would have after a clearing (those tables are cleared).
    constexpr std::uint32_t kFar = 65536;
    const std::size_t heads = std::size_t{1} << mainHashBits(windowSize);
    if (tables.nextRef == 0 || tables.head.size() != heads || tables.prev.size() != windowSize) {
        tables.head.assign(heads, 0);
        tables.prev.assign(windowSize, 0);
        tables.nextRef = kFar + 1;
    }
    refs_ = PositionRefs(tables.nextRef);
    // A long run of small inputs, or one large one, clears the tables again before the
    // references come near the end of their 32 bits.
    const std::uint64_t next =
        (tables.nextRef + std::uint64_t{input.size()} + 2 * kFar) / kFar * kFar + 1;
    tables.nextRef = next <= (std::uint64_t{1} << 30) ? static_cast<std::uint32_t>(next) : 0;
    tables.near4.assign(std::size_t{1} << kNear4Bits, 0);
    tables.near3.assign(std::size_t{1} << kHash3Bits, 0);
    head_ = tables.head.data();
    prev_ = tables.prev.data();
    near4_ = tables.near4.data();
    near3_ = tables.near3.data();
}

}  // namespace lha
