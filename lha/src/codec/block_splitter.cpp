// Two searches. Top-down halving is cheap (each level counts half the symbols once more and builds
// two codes) and finds the big shifts, such as code against data inside an executable. The
// cheapest split on a grid is a shortest path over the grid's boundaries, each block priced by
// an estimate of what it takes with its tables, then refined at exact prices; it also joins what
// the parser produced in parts.
#include "codec/block_splitter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "codec/lh_block_writer.h"

namespace lha {
namespace {

void add(Frequencies& f, LzToken t, std::uint32_t n) {
    f.c[t.symbol] += n;
    if (t.symbol >= 256) f.p[positionSymbol(t.offset)] += n;
}

Frequencies difference(const Frequencies& a, const Frequencies& b) {
    Frequencies f;
    for (unsigned s = 0; s < kNumCSymbols; ++s) f.c[s] = a.c[s] - b.c[s];
    for (unsigned s = 0; s < f.p.size(); ++s) f.p[s] = a.p[s] - b.p[s];
    return f;
}

void addCounts(Frequencies& into, const Frequencies& f) {
    for (unsigned s = 0; s < kNumCSymbols; ++s) into.c[s] += f.c[s];
    for (unsigned s = 0; s < f.p.size(); ++s) into.p[s] += f.p[s];
}

// The halves that halving [lo, hi) can reach, down to the smallest, in order: each token is
// counted once, and every half tried is the sum of the smallest ones inside it.
void collectLeaves(std::size_t lo, std::size_t hi, std::size_t minCodes,
                   std::vector<std::size_t>& ends) {
    if (hi - lo >= 2 * minCodes) {
        const std::size_t mid = lo + (hi - lo) / 2;
        collectLeaves(lo, mid, minCodes, ends);
        collectLeaves(mid, hi, minCodes, ends);
        return;
    }
    ends.push_back(hi);
}

struct Halving {
    std::span<const LzToken> tokens;
    const LhParams& params;
    std::size_t minCodes;
    bool last;
    const CountedEmitter& emit;
    std::span<const std::size_t> leafEnds;
    std::span<const Frequencies> leafCounts;

    // [lo, hi), the leaves [la, lb), with the counts `whole`, which take `wholeBits` as one
    // block. The right half's counts are the whole's less the left's.
    Status choose(std::size_t lo, std::size_t hi, std::size_t la, std::size_t lb,
                  const Frequencies& whole, std::size_t wholeBits) const {
        if (hi - lo >= 2 * minCodes) {
            const std::size_t mid = lo + (hi - lo) / 2;
            const std::size_t lm = static_cast<std::size_t>(
                std::lower_bound(leafEnds.begin() + static_cast<std::ptrdiff_t>(la),
                                 leafEnds.begin() + static_cast<std::ptrdiff_t>(lb), mid) -
                leafEnds.begin() + 1);
            Frequencies left = leafCounts[la];
            for (std::size_t k = la + 1; k < lm; ++k) addCounts(left, leafCounts[k]);
            const Frequencies right = difference(whole, left);
            const std::size_t leftBits = blockBits(left, mid - lo, params);
            const std::size_t rightBits = blockBits(right, hi - mid, params);
            if (leftBits + rightBits < wholeBits) {
                if (Status s = choose(lo, mid, la, lm, left, leftBits); !s) return s;
                return choose(mid, hi, lm, lb, right, rightBits);
            }
        }
        return emit(tokens.subspan(lo, hi - lo), whole, last && hi == tokens.size());
    }
};

}  // namespace

Status emitSplit(std::span<const LzToken> tokens, bool last, const LhParams& params,
                 std::size_t minCodes, const CountedEmitter& emit) {
    if (tokens.size() < 2 * minCodes) return emit(tokens, countSymbols(tokens), last);
    // Kept by each thread from run to run: some 64 counts of 2 KiB each.
    static thread_local std::vector<std::size_t> leafEnds;
    static thread_local std::vector<Frequencies> leafCounts;
    leafEnds.clear();
    collectLeaves(0, tokens.size(), minCodes, leafEnds);
    if (leafCounts.size() < leafEnds.size()) leafCounts.resize(leafEnds.size());
    Frequencies whole;
    for (std::size_t k = 0, from = 0; k < leafEnds.size(); from = leafEnds[k++]) {
        leafCounts[k] = countSymbols(tokens.subspan(from, leafEnds[k] - from));
        addCounts(whole, leafCounts[k]);
    }
    const Halving halving{tokens, params, minCodes, last, emit, leafEnds, leafCounts};
    return halving.choose(0, tokens.size(), 0, leafEnds.size(), whole,
                          blockBits(whole, tokens.size(), params));
}

namespace {

// The grid's search prices its blocks by estimate (estimatedBits()), about this many per run of
// tokens: a grid of 512 tokens for a piece of programs. Blocks are then halved, priced
// exactly, down to kSmallestHalf tokens, where the two halves with their own tables are smaller.
constexpr std::size_t kEstimatedBlocks = 65536;
constexpr std::size_t kFinestGrid = 128;
constexpr std::size_t kSmallestHalf = 128;

double xLog2X(std::uint32_t x) {
    const double v = static_cast<double>(x);
    return x == 0 ? 0 : v * std::log2(v);
}

// Bits of a block of `codes` tokens with the counts `after` less `before`, without building its
// codes (the exact price, blockBits(), costs some twenty times as much): what the codes take at
// the information content of its symbols, the position codes' extra bits, and for each symbol
// in use about what its length takes in the tables (fitted on programs and text).
double estimatedBits(const Frequencies& after, const Frequencies& before, std::size_t codes,
                     const LhParams& params) {
    constexpr double kPerPSymbol = 3.0;
    constexpr double kFixed = 16 + 5 + 9 + 5 + 40;  // counts of codes and tables, short pre-table
    // A C symbol's part for the counts most blocks hold, in 1/64 bit: its length in the table
    // less count * log2(count). Added up as integers, which do not wait on each other's sums.
    constexpr std::uint32_t kTable = 4096;
    constexpr double kPerCSymbol = 2.0;
    constexpr double kUnit = 64;
    static const std::array<std::int32_t, kTable> cPart = [] {
        std::array<std::int32_t, kTable> t{};
        for (std::uint32_t i = 1; i < kTable; ++i)
            t[i] = static_cast<std::int32_t>(std::lround((kPerCSymbol - xLog2X(i)) * kUnit));
        return t;
    }();
    double bits = kFixed + xLog2X(static_cast<std::uint32_t>(codes));
    std::int64_t parts = 0;
    for (unsigned s = 0; s < kNumCSymbols; ++s) {
        const std::uint32_t f = after.c[s] - before.c[s];
        if (f < kTable) [[likely]]
            parts += cPart[f];
        else
            bits += kPerCSymbol - xLog2X(f);
    }
    bits += static_cast<double>(parts) / kUnit;
    std::uint32_t positions = 0;
    for (unsigned slot = 0; slot < params.np; ++slot) {
        const std::uint32_t f = after.p[slot] - before.p[slot];
        if (f == 0) continue;
        positions += f;
        bits += kPerPSymbol - xLog2X(f) + static_cast<double>(f) * (slot > 1 ? slot - 1 : 0);
    }
    return bits + xLog2X(positions);
}

// Halves [lo, hi), which takes `whole` bits, and each half again, down to kSmallestHalf tokens,
// wherever the halves are smaller than what they split; appends the ends.
void halve(std::span<const LzToken> tokens, const LhParams& params, std::size_t lo, std::size_t hi,
           std::size_t whole, std::vector<std::size_t>& ends) {
    if (hi - lo >= 2 * kSmallestHalf) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const std::size_t left = blockBits(tokens.subspan(lo, mid - lo), params);
        const std::size_t right = blockBits(tokens.subspan(mid, hi - mid), params);
        if (left + right < whole) {
            halve(tokens, params, lo, mid, left, ends);
            halve(tokens, params, mid, hi, right, ends);
            return;
        }
    }
    ends.push_back(hi);
}

// Moves boundary `b` between its neighbours, in halving steps below the grid, while its two
// blocks shrink. Returns whether it moved.
bool moveBoundary(std::span<const LzToken> tokens, const LhParams& params, std::size_t grid,
                  std::vector<std::size_t>& ends, std::size_t b) {
    const std::size_t lo = ends[b - 1];
    const std::size_t hi = ends[b + 1];
    Frequencies left = countSymbols(tokens.subspan(lo, ends[b] - lo));
    Frequencies right = countSymbols(tokens.subspan(ends[b], hi - ends[b]));
    std::size_t cost =
        blockBits(left, ends[b] - lo, params) + blockBits(right, hi - ends[b], params);
    const std::size_t start = ends[b];
    // A step longer than the room left tries the same place as the one before. Steps start at
    // a quarter of the two blocks: a boundary moved nearly onto a neighbour almost never pays,
    // and a piece of programs has hundreds between small blocks (4% of -best's time).
    std::array<std::size_t, 2> tried{start, start};
    for (std::size_t step = std::min(grid / 2, std::bit_floor((hi - lo) / 4)); step >= 16;
         step /= 2) {
        for (int direction : {-1, 1}) {
            const std::size_t at = ends[b];
            const std::size_t to =
                direction < 0 ? at - std::min(step, at - lo - 1) : at + std::min(step, hi - at - 1);
            std::size_t& last = tried[direction < 0 ? 0 : 1];
            if (to == at || to == last || to - lo > kMaxBlockCodes || hi - to > kMaxBlockCodes)
                continue;
            last = to;
            Frequencies l = left;
            Frequencies r = right;
            for (std::size_t i = std::min(at, to); i < std::max(at, to); ++i) {
                add(direction < 0 ? l : r, tokens[i], std::uint32_t(-1));
                add(direction < 0 ? r : l, tokens[i], 1);
            }
            const std::size_t c = blockBits(l, to - lo, params) + blockBits(r, hi - to, params);
            if (c < cost) {
                cost = c;
                left = l;
                right = r;
                ends[b] = to;
                tried = {to, to};
                break;
            }
        }
    }
    return ends[b] != start;
}

}  // namespace

std::vector<std::size_t> cheapestBlockEnds(std::span<const LzToken> tokens,
                                           const LhParams& params) {
    const std::size_t n = tokens.size();
    if (n == 0) return {};
    // A block may span kMaxBlockCodes / grid cells, so the search prices about
    // n * kMaxBlockCodes / grid^2 blocks: the grid grows with the run.
    std::size_t grid = kFinestGrid;
    while (n * kMaxBlockCodes / (grid * grid) > kEstimatedBlocks) grid *= 2;
    const std::size_t cells = (n + grid - 1) / grid;
    auto bound = [&](std::size_t k) { return std::min(n, k * grid); };
    // The counts of the tokens before each boundary, kept for the boundaries a block can reach
    // back to (a ring: all of them would take a megabyte for a piece of programs).
    const std::size_t reach = std::min(cells, kMaxBlockCodes / grid + 1) + 1;
    std::vector<Frequencies> before(reach);
    auto countsBefore = [&](std::size_t k) -> Frequencies& { return before[k % reach]; };
    std::vector<double> best(cells + 1, std::numeric_limits<double>::max());
    std::vector<std::size_t> from(cells + 1, 0);
    best[0] = 0;
    for (std::size_t j = 1; j <= cells; ++j) {
        countsBefore(j) = countsBefore(j - 1);
        for (std::size_t i = bound(j - 1); i < bound(j); ++i) add(countsBefore(j), tokens[i], 1);
        for (std::size_t i = j; i-- > 0 && bound(j) - bound(i) <= kMaxBlockCodes;) {
            const double cost = best[i] + estimatedBits(countsBefore(j), countsBefore(i),
                                                        bound(j) - bound(i), params);
            if (cost < best[j]) {
                best[j] = cost;
                from[j] = i;
            }
        }
    }
    std::vector<std::size_t> coarse;
    for (std::size_t j = cells; j != 0; j = from[j]) coarse.push_back(bound(j));
    coarse.push_back(0);
    std::reverse(coarse.begin(), coarse.end());

    // The estimate misses what changes within a cell or two, such as a program's tables: each
    // block is halved where that pays, at its exact price.
    std::vector<std::size_t> ends{0};
    for (std::size_t b = 1; b < coarse.size(); ++b) {
        const std::size_t lo = coarse[b - 1];
        const std::size_t hi = coarse[b];
        halve(tokens, params, lo, hi, blockBits(tokens.subspan(lo, hi - lo), params), ends);
    }

    // Boundaries move below the grid, and neighbours that cost less as one block join, until
    // neither pays (a few rounds at most: each join leaves fewer boundaries). Both depend only on
    // a boundary and its neighbours: one that stayed where it was, between the same neighbours,
    // is not tried again.
    struct Place {
        std::size_t lo = 0, at = 0, hi = 0;
        bool operator==(const Place&) const = default;
    };
    std::vector<Place> settled(ends.size());  // where each boundary last stayed
    std::vector<Place> kept(ends.size());     // where each was last not worth joining
    auto place = [&](std::size_t b) { return Place{ends[b - 1], ends[b], ends[b + 1]}; };
    for (int round = 0; round < 4; ++round) {
        for (std::size_t b = 1; b + 1 < ends.size(); ++b) {
            if (settled[b] == place(b)) continue;
            if (!moveBoundary(tokens, params, grid, ends, b)) settled[b] = place(b);
        }
        bool joined = false;
        for (std::size_t b = 1; b + 1 < ends.size();) {
            const std::size_t lo = ends[b - 1];
            const std::size_t hi = ends[b + 1];
            if (kept[b] != place(b) && hi - lo <= kMaxBlockCodes &&
                blockBits(tokens.subspan(lo, hi - lo), params) <=
                    blockBits(tokens.subspan(lo, ends[b] - lo), params) +
                        blockBits(tokens.subspan(ends[b], hi - ends[b]), params)) {
                const auto at = static_cast<std::ptrdiff_t>(b);
                ends.erase(ends.begin() + at);
                settled.erase(settled.begin() + at);
                kept.erase(kept.begin() + at);
                joined = true;
            } else {
                kept[b] = place(b);
                ++b;
            }
        }
        if (!joined) break;
    }
    ends.erase(ends.begin());
    return ends;
}

}  // namespace lha
