// The encoder's levels: what each one asks of its parser. Levels 1-7 parse lazily
// (lazy_parser.h), 8-9 near-optimally (optimal_parser.h).
#pragma once

#include "codec/lazy_parser.h"
#include "codec/optimal_parser.h"

namespace lha {

// Chains of five-byte groups, plus the nearest 4- and 3-byte matches: a search steps over no
// candidate that could give only four bytes. Level 5 is tuned to stay at or below jlha's -lh5-
// size on text and programs; looking ahead only past matches under six bytes, and with a
// quarter chain past those of four, is no larger there than looking ahead past longer ones,
// and faster.
inline LazySettings lazySettings(int level) {
    switch (level) {
        case 1:
            return {.maxChain = 4,
                    .niceLength = 16,
                    .insertLimit = 16,
                    .tooFarFor3 = 2048,
                    .lazy = false,
                    .goodLength = 8,
                    .maxLazy = 16,
                    .blockCodes = 16384,
                    .minBlockCodes = kMaxBlockCodes};
        case 2:
            return {.maxChain = 8,
                    .niceLength = 32,
                    .insertLimit = 32,
                    .tooFarFor3 = 2048,
                    .lazy = false,
                    .goodLength = 8,
                    .maxLazy = 32,
                    .blockCodes = 32768,
                    .minBlockCodes = kMaxBlockCodes};
        case 3:
            return {.maxChain = 12,
                    .niceLength = 64,
                    .insertLimit = 64,
                    .tooFarFor3 = 2560,
                    .lazy = true,
                    .goodLength = 8,
                    .maxLazy = 16,
                    .blockCodes = kMaxBlockCodes,
                    .minBlockCodes = 2048};
        case 4:
            return {.maxChain = 28,
                    .niceLength = 128,
                    .insertLimit = 256,
                    .tooFarFor3 = 2560,
                    .lazy = true,
                    .goodLength = 8,
                    .maxLazy = 32,
                    .blockCodes = kMaxBlockCodes,
                    .minBlockCodes = 1024};
        case 6:
            return {.maxChain = 112,
                    .niceLength = 256,
                    .insertLimit = 256,
                    .tooFarFor3 = 2560,
                    .lazy = true,
                    .goodLength = 16,
                    .maxLazy = 64,
                    .blockCodes = kMaxBlockCodes,
                    .minBlockCodes = 1024};
        case 7:
            return {.maxChain = 384,
                    .niceLength = 256,
                    .insertLimit = 256,
                    .tooFarFor3 = 2560,
                    .lazy = true,
                    .goodLength = 32,
                    .maxLazy = 256,
                    .blockCodes = kMaxBlockCodes,
                    .minBlockCodes = 1024};
        default:
            return {.maxChain = 48,
                    .niceLength = 128,
                    .insertLimit = 256,
                    .tooFarFor3 = 2560,
                    .lazy = true,
                    .goodLength = 4,
                    .maxLazy = 6,
                    .blockCodes = kMaxBlockCodes,
                    .minBlockCodes = 1024};
    }
}

// Level 8: one pass priced with the previous stretch's statistics. Level 9 searches deeper and
// parses each stretch up to six times, each pass priced with the codes of the one before, as
// long as that shrinks it, and twice more from rough prices, keeping the smaller; then each
// block once more with the codes it is written with. A piece's first stretch starts from the
// prices of the 16 KiB before it.
inline OptimalSettings optimalSettings(int level) {
    if (level == 8)
        return {.depth = 8,
                .niceLength = 32,
                .passes = 1,
                .freshPasses = 0,
                .blockBytes = 65000,
                .reparse = false,
                .warmBytes = 0};
    return {.depth = 64,
            .niceLength = 256,
            .passes = 6,
            .freshPasses = 2,
            .blockBytes = 32768,
            .reparse = true,
            .warmBytes = 16384};
}

}  // namespace lha
