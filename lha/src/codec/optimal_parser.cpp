// Per stretch of input: find the matches of every position once, then run a shortest-path
// parse over them. The first parse of the first stretch uses rough static prices; every later
// parse uses the code lengths of the best parse before it, so prices follow the data. The
// tokens of all stretches are split into blocks at the end, by cost.
#include "codec/optimal_parser.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "codec/binary_tree_finder.h"
#include "codec/block_splitter.h"
#include "codec/huffman_builder.h"
#include "codec/lh_block_writer.h"

namespace lha {
namespace {

struct Prices {
    std::array<std::uint32_t, kNumCSymbols> symbol{};
    std::array<std::uint32_t, 17> position{};  // code bits plus the extra bits of the slot

    std::uint32_t offset(unsigned offset) const { return position[positionSymbol(offset)]; }
};

std::uint32_t extraBits(unsigned slot) {
    return slot <= 1 ? 0 : slot - 1;
}

// Prices are in 1/16 bit.
constexpr std::uint32_t kBit = 16;

Prices staticPrices(const LhParams& params) {
    Prices p;
    for (unsigned s = 0; s < 256; ++s) p.symbol[s] = 8 * kBit;
    for (unsigned s = 256; s < kNumCSymbols; ++s) {
        const unsigned length = s - kLengthSymbolBase;
        p.symbol[s] = kBit * (length < 8 ? 5 + (length - 3) / 2 : (length < 32 ? 8 : 10));
    }
    for (unsigned slot = 0; slot < params.np; ++slot)
        p.position[slot] = kBit * (4 + extraBits(slot));
    return p;
}

// Information content of a symbol seen `freq` times in `total`: what a code fitted to these
// statistics spends on it, without the rounding of Huffman lengths (which would lock the next
// parse onto the previous one's choices). Unseen symbols are priced as half an occurrence.
std::uint32_t informationPrice(std::uint32_t freq, std::uint32_t total) {
    const double p = (freq == 0 ? 0.5 : static_cast<double>(freq)) / static_cast<double>(total);
    const double bits = std::clamp(-std::log2(p), 1.0, static_cast<double>(kMaxCodeLength));
    return static_cast<std::uint32_t>(bits * kBit + 0.5);
}

// Prices from the statistics of a parse of the block.
Prices pricesFromTokens(std::span<const LzToken> tokens, const LhParams& params) {
    const Frequencies f = countSymbols(tokens);
    const std::uint32_t matches = std::accumulate(f.p.begin(), f.p.end(), std::uint32_t{0});
    const auto total = static_cast<std::uint32_t>(tokens.size());
    Prices p;
    for (unsigned s = 0; s < kNumCSymbols; ++s) p.symbol[s] = informationPrice(f.c[s], total);
    for (unsigned slot = 0; slot < params.np; ++slot) {
        p.position[slot] = (matches == 0 ? 4 * kBit : informationPrice(f.p[slot], matches)) +
                           kBit * extraBits(slot);
    }
    return p;
}

// Prices from the codes a block of `tokens` is written with; unused symbols cost a code longer
// than any used one.
Prices pricesFromCodes(std::span<const LzToken> tokens, const LhParams& params) {
    const BlockTables tables = buildBlockTables(tokens, params);
    Prices p;
    for (unsigned s = 0; s < kNumCSymbols; ++s)
        p.symbol[s] = kBit * (tables.cLength[s] == 0 ? kMaxCodeLength : tables.cLength[s]);
    for (unsigned slot = 0; slot < params.np; ++slot) {
        const unsigned len = tables.pUsed <= 1
                                 ? (slot == tables.pSingle ? 0 : 4)
                                 : (tables.pLength[slot] == 0 ? 8 : tables.pLength[slot]);
        p.position[slot] = kBit * (len + extraBits(slot));
    }
    return p;
}

// Eight bytes, so that a block's path fits the cache: distances up to the largest window
// (65536) are kept less one.
struct Step {
    std::uint32_t cost;
    std::uint16_t length;  // 1 = literal
    std::uint16_t offset;  // distance - 1
};

// A match as kept for the parses: half the size of the finder's.
struct Found {
    std::uint16_t length;
    std::uint16_t offset;  // distance - 1
};

class BlockParser {
  public:
    BlockParser(std::span<const std::uint8_t> input, const LhParams& params,
                const OptimalSettings& settings)
        : input_(input),
          settings_(settings),
          finder_(input, params.windowSize, settings.depth, settings.niceLength) {}

    // Starts again at the beginning of the input: forgets what was indexed.
    void reset() { finder_.reset(); }

    // Indexes the positions before `start` without parsing them.
    void index(std::size_t start) {
        for (std::size_t q = 0; q < start; ++q) finder_.skip(q);
    }

    // Finds the matches of [start, ...) for about blockBytes bytes; returns the block's end.
    std::size_t collect(std::size_t start, std::size_t limit) {
        const std::size_t end = std::min(limit, start + settings_.blockBytes);
        start_ = start;
        matches_.clear();
        first_.clear();
        forced_.clear();
        std::array<Match, kMaxMatch> found;
        std::size_t pos = start;
        while (pos < end) {
            first_.push_back(static_cast<std::uint32_t>(matches_.size()));
            const unsigned count = finder_.findMatches(pos, found.data());
            for (unsigned k = 0; k < count; ++k) {
                assert(found[k].distance >= 1 && found[k].distance <= 0x10000);
                matches_.push_back({static_cast<std::uint16_t>(found[k].length),
                                    static_cast<std::uint16_t>(found[k].distance - 1)});
            }
            if (count != 0 && found[count - 1].length >= settings_.niceLength &&
                found[count - 1].length <= end - pos) {
                // Long enough to take as it is; its bytes are only indexed.
                const unsigned length = found[count - 1].length;
                forced_.push_back(pos);
                for (std::size_t q = pos + 1; q < pos + length; ++q) {
                    finder_.skip(q);
                    first_.push_back(static_cast<std::uint32_t>(matches_.size()));
                }
                pos += length;
            } else {
                ++pos;
            }
        }
        first_.push_back(static_cast<std::uint32_t>(matches_.size()));
        end_ = pos;
        return pos;
    }

    // The cheapest tokens for the collected block under `prices`.
    void parse(const Prices& prices, std::vector<LzToken>& tokens) {
        tokens.clear();
        const std::size_t n = end_ - start_;
        steps_.assign(n + 1, Step{std::numeric_limits<std::uint32_t>::max(), 0, 0});
        std::size_t segment = 0;  // start of the current stretch between forced matches
        std::size_t nextForced = 0;
        steps_[0].cost = 0;
        std::size_t i = 0;
        while (true) {
            const std::size_t limit =
                nextForced < forced_.size() ? forced_[nextForced] - start_ : n;
            if (i == limit) {
                backtrack(segment, i, tokens);
                if (i == n) break;
                const Found m = matches_[first_[i + 1] - 1];
                tokens.push_back(matchToken(m.length, m.offset + 1u));
                i += m.length;
                segment = i;
                ++nextForced;
                steps_[i].cost = 0;
                continue;
            }
            const std::uint32_t base = steps_[i].cost;
            const std::uint32_t literal = base + prices.symbol[input_[start_ + i]];
            if (literal < steps_[i + 1].cost) steps_[i + 1] = {literal, 1, 0};
            const std::size_t room = limit - i;
            unsigned length = kMinMatch;
            for (std::uint32_t k = first_[i]; k < first_[i + 1]; ++k) {
                const Found m = matches_[k];
                const std::uint32_t distanceCost = base + prices.offset(m.offset);
                const unsigned top = static_cast<unsigned>(std::min<std::size_t>(m.length, room));
                for (; length <= top; ++length) {
                    const std::uint32_t c =
                        distanceCost + prices.symbol[length + kLengthSymbolBase];
                    if (c < steps_[i + length].cost) {
                        steps_[i + length] = {c, static_cast<std::uint16_t>(length), m.offset};
                    }
                }
            }
            ++i;
        }
    }

  private:
    void backtrack(std::size_t from, std::size_t to, std::vector<LzToken>& tokens) {
        const std::size_t mark = tokens.size();
        for (std::size_t i = to; i > from;) {
            const Step& s = steps_[i];
            if (s.length == 1) {
                tokens.push_back(literalToken(input_[start_ + i - 1]));
            } else {
                tokens.push_back(matchToken(s.length, s.offset + 1u));
            }
            i -= s.length;
        }
        std::reverse(tokens.begin() + static_cast<std::ptrdiff_t>(mark), tokens.end());
    }

    std::span<const std::uint8_t> input_;
    const OptimalSettings& settings_;
    BinaryTreeFinder finder_;
    std::size_t start_ = 0;
    std::size_t end_ = 0;
    std::vector<Found> matches_;
    std::vector<std::uint32_t> first_;  // matches of position start_ + i: [first_[i], first_[i+1])
    std::vector<std::size_t> forced_;   // positions of the long matches taken as they are
    std::vector<Step> steps_;
};

// Bytes of input the tokens stand for.
std::size_t coveredBytes(std::span<const LzToken> tokens) {
    std::size_t bytes = 0;
    for (const LzToken& t : tokens) bytes += t.symbol < 256 ? 1 : t.symbol - kLengthSymbolBase;
    return bytes;
}

}  // namespace

Status parseOptimal(std::span<const std::uint8_t> input, std::size_t start, const LhParams& params,
                    const OptimalSettings& settings, const BlockEmitter& emit) {
    std::vector<LzToken> all;  // the whole input's, split into blocks at the end
    // Room for a token per byte, of which only what is used becomes resident: growing by
    // doubling would copy and leave up to twice the size in use.
    all.reserve(input.size() - start);
    std::vector<LzToken> tokens;
    BlockParser parser(input, params, settings);
    {
        Prices prices = staticPrices(params);
        std::vector<LzToken> best;
        std::vector<LzToken> fresh;
        // Up to `passes` parses of the collected stretch, the first priced with `from`, each
        // later one with the one before, while each shrinks it. Leaves the smallest in `kept`,
        // its prices in `from`, and returns its size.
        auto refine = [&](Prices& from, std::vector<LzToken>& kept, unsigned passes) {
            std::size_t keptBits = SIZE_MAX;
            for (unsigned pass = 0; pass < passes; ++pass) {
                parser.parse(from, tokens);
                const std::size_t bits = blockBits(tokens, params);
                if (bits >= keptBits) break;
                keptBits = bits;
                kept.swap(tokens);
                from = pricesFromTokens(kept, params);
            }
            return keptBits;
        };
        // From the prices of the stretch before, and then from the rough ones: where the data
        // changes (a program's tables after its code), the prices carried over can hold the
        // parse to a worse way of covering the new data.
        auto parseStretch = [&] {
            const std::size_t bits = refine(prices, best, settings.passes);
            if (settings.freshPasses == 0) return;
            Prices rough = staticPrices(params);
            if (refine(rough, fresh, settings.freshPasses) < bits) {
                best.swap(fresh);
                prices = rough;
            }
        };
        // The end of the history is parsed first, only for its prices: the piece's first
        // stretch then starts from the statistics of the data before it, not from rough ones.
        const std::size_t warm = start - std::min<std::size_t>(start, settings.warmBytes);
        parser.index(warm);
        for (std::size_t pos = warm; pos < start;) {
            pos = parser.collect(pos, start);
            parseStretch();
        }
        for (std::size_t pos = start; pos < input.size();) {
            pos = parser.collect(pos, input.size());
            parseStretch();
            all.insert(all.end(), best.begin(), best.end());
        }
    }
    const std::vector<std::size_t> ends = cheapestBlockEnds(all, params);
    std::size_t from = 0;
    if (!settings.reparse) {
        for (std::size_t end : ends) {
            if (Status s = emit(std::span<const LzToken>(all).subspan(from, end - from),
                                end == all.size());
                !s) {
                return s;
            }
            from = end;
        }
        return {};
    }
    // Each block once more, priced with the codes it would be written with (the matches are
    // found again: keeping a piece's would double the memory), kept where that is smaller.
    parser.reset();
    parser.index(start);
    std::size_t pos = start;
    std::vector<LzToken> again;
    for (std::size_t end : ends) {
        const auto block = std::span<const LzToken>(all).subspan(from, end - from);
        const std::size_t blockEnd = pos + coveredBytes(block);
        const Prices prices = pricesFromCodes(block, params);
        again.clear();
        while (pos < blockEnd) {
            pos = parser.collect(pos, blockEnd);
            parser.parse(prices, tokens);
            again.insert(again.end(), tokens.begin(), tokens.end());
        }
        const bool better =
            again.size() <= kMaxBlockCodes && blockBits(again, params) < blockBits(block, params);
        if (Status s = emit(better ? std::span<const LzToken>(again) : block, end == all.size());
            !s) {
            return s;
        }
        from = end;
    }
    return {};
}

}  // namespace lha
