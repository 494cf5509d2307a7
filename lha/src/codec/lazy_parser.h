// Greedy and lazy parsing over hash chains: the fast levels.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "codec/block_emitter.h"
#include "codec/hash_chain_finder.h"
#include "codec/lz_token.h"

namespace lha {

struct LazySettings {
    unsigned maxChain;       // candidates tried per search
    unsigned niceLength;     // a match this long is taken at once
    unsigned insertLimit;    // positions inside longer matches are not indexed (speed)
    unsigned tooFarFor3;     // 3-byte matches farther than this are left as literals
    bool lazy;               // look one byte ahead before taking a match
    unsigned goodLength;     // after a match this long, the look-ahead searches a quarter chain
    unsigned maxLazy;        // a match this long is taken without looking ahead
    unsigned blockCodes;     // codes parsed before blocks are chosen (at most 65535)
    unsigned minBlockCodes;  // those codes are split into halves down to this size, where that pays
};

// What a parse works in: the finder's tables and the codes parsed. A caller that parses piece
// after piece on one thread may keep it from one to the next: allocated for every piece, the
// buffers leave the heaps of threads that encode at once ever more fragmented.
struct LazyScratch {
    HashChainTables tables;
    std::vector<LzToken> tokens;
};

// Parses input[start, end); the bytes before `start` are only indexed, for matches to reach.
[[nodiscard]] Status parseLazy(std::span<const std::uint8_t> input, std::size_t start,
                               const LhParams& params, const LazySettings& settings,
                               const CountedEmitter& emit, LazyScratch& scratch);

}  // namespace lha
