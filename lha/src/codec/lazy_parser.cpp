// One pass over the input: at each position the longest match is taken, or (lazy) first
// compared with the match one byte later, which wins when it is longer.
#include "codec/lazy_parser.h"

#include <vector>

#include "codec/block_splitter.h"

namespace lha {

Status parseLazy(std::span<const std::uint8_t> input, std::size_t start, const LhParams& params,
                 const LazySettings& given, const CountedEmitter& emit, LazyScratch& scratch) {
    // A copy the finder's stores cannot alias (as far as the compiler knows): read once, not
    // after every store.
    const LazySettings settings = given;
    HashChainFinder finder(input, params.windowSize, settings.maxChain, settings.niceLength,
                           settings.tooFarFor3, settings.goodLength, scratch.tables);
    // Sized once and kept with the scratch: the codes are stored through a pointer, with no
    // check of the vector's capacity for each.
    if (scratch.tokens.size() < settings.blockCodes) scratch.tokens.resize(settings.blockCodes);
    LzToken* const tokens = scratch.tokens.data();
    std::size_t count = 0;
    const std::size_t n = input.size();

    auto flushIfFull = [&]() -> Status {
        if (count < settings.blockCodes) return {};
        Status s = emitSplit({tokens, count}, false, params, settings.minBlockCodes, emit);
        count = 0;
        return s;
    };
    // Indexes the positions covered by a match that starts at `from`, except `from` itself.
    auto skipMatch = [&](std::size_t from, unsigned length) {
        if (length <= settings.insertLimit) {
            finder.insertRange(from + 1, from + length);
        }
    };

    finder.insertRange(0, start);
    std::size_t pos = start;
    while (pos < n) {
        // The next search's slots, loaded while this one runs.
        finder.prefetch(pos + 1);
        Match m = finder.findAndInsert(pos);
        if (settings.lazy && m.length != 0 && m.length < settings.maxLazy) {
            // Defer while the next position offers a longer match.
            while (pos + 1 < n) {
                const Match next = finder.findAndInsert(pos + 1, m.length);
                if (next.length <= m.length) {
                    finder.prefetch(pos + m.length);
                    // pos + 1 is already indexed: the match covers it.
                    tokens[count++] = (matchToken(m.length, m.distance));
                    if (m.length <= settings.insertLimit) {
                        finder.insertRange(pos + 2, pos + m.length);
                    }
                    pos += m.length;
                    m.length = 0;
                    break;
                }
                tokens[count++] = (literalToken(input[pos]));
                ++pos;
                m = next;
                if (Status s = flushIfFull(); !s) return s;
                if (m.length >= settings.maxLazy) break;
            }
            if (m.length == 0) {
                if (pos < n) {
                    if (Status s = flushIfFull(); !s) return s;
                }
                continue;
            }
        }
        if (m.length != 0) {
            finder.prefetch(pos + m.length);
            tokens[count++] = (matchToken(m.length, m.distance));
            skipMatch(pos, m.length);
            pos += m.length;
        } else {
            tokens[count++] = (literalToken(input[pos]));
            ++pos;
        }
        if (pos < n) {
            if (Status s = flushIfFull(); !s) return s;
        }
    }
    if (count != 0) return emitSplit({tokens, count}, true, params, settings.minBlockCodes, emit);
    return {};
}

}  // namespace lha
