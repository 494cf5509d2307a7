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
      // Twice the window, so that a slot is reused only after its position left the window.
      mask_(2 * windowSize - 1),
      head_(std::size_t{1} << mainHashBits(windowSize), 0),
      prev_(2 * std::size_t{windowSize}, 0),
      near4_(std::size_t{1} << kNear4Bits, 0),
      near3_(std::size_t{1} << kHash3Bits, 0) {}

}  // namespace lha
