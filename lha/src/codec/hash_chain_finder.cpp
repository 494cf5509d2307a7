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
    tables.head.assign(std::size_t{1} << mainHashBits(windowSize), 0);
    tables.prev.assign(windowSize, 0);
    tables.near4.assign(std::size_t{1} << kNear4Bits, 0);
    tables.near3.assign(std::size_t{1} << kHash3Bits, 0);
    head_ = tables.head.data();
    prev_ = tables.prev.data();
    near4_ = tables.near4.data();
    near3_ = tables.near3.data();
}

}  // namespace lha
