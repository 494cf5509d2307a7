// Set-up of the hash-chain match finder.
#include "codec/hash_chain_finder.h"

namespace lha {

HashChainFinder::HashChainFinder(std::span<const std::uint8_t> input, unsigned windowSize,
                                 unsigned maxChain, unsigned niceLength, unsigned tooFarFor3,
                                 unsigned goodLength)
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
      head_(std::size_t{1} << mainHashBits(windowSize), 0),
      prev_(windowSize, 0),
      near4_(std::size_t{1} << kNear4Bits, 0),
      near3_(std::size_t{1} << kHash3Bits, 0) {}

}  // namespace lha
