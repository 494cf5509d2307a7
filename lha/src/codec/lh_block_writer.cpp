// Table layout (what the reader's read_pt / C-table loop undoes):
//   pre-table: n in 5 bits, lengths as 3 bits (0..6) or 111 + (len-7) ones + 0, and after the
//              third length a 2-bit count of zero lengths skipped at indices 3..5;
//   C table:   n in 9 bits, then pre-table codes: 0 = one zero, 1 + 4 bits = 3..18 zeros,
//              2 + 9 bits = 20..531 zeros, k + 2 = length k;
//   P table:   like the pre-table with PBIT bits and no skip.
// A table of at most one used symbol is written as n = 0 followed by the symbol.
#include "codec/lh_block_writer.h"

#include <algorithm>
#include <cassert>
#include <vector>

#include "codec/huffman_builder.h"

namespace lha {
namespace {

constexpr unsigned kNumTSymbols = 19;
constexpr unsigned kTBits = 5;
constexpr unsigned kCBits = 9;

unsigned trimmedCount(std::span<const std::uint8_t> lengths) {
    unsigned n = static_cast<unsigned>(lengths.size());
    while (n > 0 && lengths[n - 1] == 0) --n;
    return n;
}

// Counts the bits a table would take, for blockBits(), without writing them.
struct BitCounter {
    std::size_t bits = 0;
    void put(std::uint32_t, unsigned count) { bits += count; }
};

template <class Out>
void putLength(Out& out, unsigned len) {
    if (len < 7) {
        out.put(len, 3);
    } else {
        // 111, then len-7 one bits, then a zero bit.
        out.put(7, 3);
        out.put(((1u << (len - 7)) - 1) << 1, len - 6);
    }
}

// Pre-table or P table. `skipAfter` is the index after which the 2-bit zero skip goes (or -1).
template <class Out>
void writePtTable(Out& out, std::span<const std::uint8_t> lengths, unsigned nbit, int skipAfter,
                  unsigned used, unsigned single) {
    if (used <= 1) {
        out.put(0, nbit);
        out.put(single, nbit);
        return;
    }
    const unsigned n = trimmedCount(lengths);
    out.put(n, nbit);
    for (unsigned i = 0; i < n; ++i) {
        putLength(out, lengths[i]);
        if (static_cast<int>(i) == skipAfter) {
            unsigned zeros = 0;
            while (zeros < 3 && i + 1 + zeros < lengths.size() && lengths[i + 1 + zeros] == 0)
                ++zeros;
            out.put(zeros, 2);
            i += zeros;
        }
    }
}

struct TCode {
    std::uint8_t symbol;
    std::uint8_t extraBits;
    std::uint16_t extra;
};

// The pre-table symbols that spell out the C lengths.
void spellCLengths(std::span<const std::uint8_t> cLength, std::vector<TCode>& codes) {
    const unsigned n = trimmedCount(cLength);
    for (unsigned i = 0; i < n;) {
        if (cLength[i] != 0) {
            codes.push_back({static_cast<std::uint8_t>(cLength[i] + 2), 0, 0});
            ++i;
            continue;
        }
        unsigned run = 1;
        while (i + run < n && cLength[i + run] == 0) ++run;
        i += run;
        if (run <= 2) {
            for (unsigned k = 0; k < run; ++k) codes.push_back({0, 0, 0});
        } else if (run <= 18) {
            codes.push_back({1, 4, static_cast<std::uint16_t>(run - 3)});
        } else if (run == 19) {
            codes.push_back({0, 0, 0});
            codes.push_back({1, 4, 15});
        } else {
            codes.push_back({2, kCBits, static_cast<std::uint16_t>(run - 20)});
        }
    }
}

BlockTables huffmanTables(const Frequencies& f, const LhParams& params,
                          unsigned cLimit = kMaxCodeLength) {
    BlockTables tables;
    buildCodeLengths(f.c, tables.cLength, cLimit);
    const auto cUsed =
        std::count_if(f.c.begin(), f.c.end(), [](std::uint32_t n) { return n != 0; });
    if (cUsed == 1) {
        const auto symbol = static_cast<unsigned>(
            std::find_if(f.c.begin(), f.c.end(), [](std::uint32_t n) { return n != 0; }) -
            f.c.begin());
        tables.cLength[symbol ^ 1u] = 1;
    }
    buildCodeLengths(std::span<const std::uint32_t>(f.p.data(), params.np),
                     std::span<std::uint8_t>(tables.pLength.data(), params.np));
    for (unsigned s = 0; s < params.np; ++s) {
        if (f.p[s] != 0) {
            ++tables.pUsed;
            tables.pSingle = s;
        }
    }
    return tables;
}

// The code count and the three tables. Leaves in `pLength` the P lengths the codes are
// written with (0 for the shortcut's only symbol).
template <class Out>
void writeTables(std::size_t codes, const BlockTables& tables, const LhParams& params,
                 std::array<std::uint8_t, 17>& pLength, Out& out) {
    std::vector<TCode> spelled;
    spelled.reserve(kNumCSymbols);
    spellCLengths(tables.cLength, spelled);
    std::array<std::uint32_t, kNumTSymbols> tFreq{};
    for (const TCode& c : spelled) ++tFreq[c.symbol];
    std::array<std::uint8_t, kNumTSymbols> tLength{};
    buildCodeLengths(tFreq, tLength);
    unsigned tUsed = 0;
    unsigned tSingle = 0;
    for (unsigned s = 0; s < kNumTSymbols; ++s) {
        if (tFreq[s] != 0) {
            ++tUsed;
            tSingle = s;
        }
    }
    if (tUsed == 1) tLength[tSingle] = 0;  // shortcut: the code takes no bits
    std::array<std::uint16_t, kNumTSymbols> tCode{};
    buildCanonicalCodes(tLength, tCode);

    pLength = tables.pLength;
    if (tables.pUsed <= 1) pLength[tables.pSingle] = 0;

    out.put(static_cast<std::uint32_t>(codes), 16);
    writePtTable(out, tLength, kTBits, 2, tUsed, tSingle);
    out.put(trimmedCount(tables.cLength), kCBits);
    for (const TCode& c : spelled) {
        out.put(tCode[c.symbol], tLength[c.symbol]);
        if (c.extraBits != 0) out.put(c.extra, c.extraBits);
    }
    writePtTable(out, std::span<const std::uint8_t>(pLength.data(), params.np), params.pbit, -1,
                 tables.pUsed, tables.pSingle);
}

// Bits of a block of `codes` tokens with counts `f` written with `tables`.
std::size_t bitsWith(const Frequencies& f, std::size_t codes, const BlockTables& tables,
                     const LhParams& params) {
    BitCounter counter;
    std::array<std::uint8_t, 17> pLength{};
    writeTables(codes, tables, params, pLength, counter);
    std::size_t bits = counter.bits;
    for (unsigned s = 0; s < kNumCSymbols; ++s) bits += std::size_t{f.c[s]} * tables.cLength[s];
    for (unsigned slot = 0; slot < params.np; ++slot) {
        bits += std::size_t{f.p[slot]} * (pLength[slot] + (slot > 1 ? slot - 1 : 0));
    }
    return bits;
}

BlockTables tablesFor(const Frequencies& f, std::size_t codes, const LhParams& params,
                      CCode choice) {
    BlockTables best = huffmanTables(f, params);
    if (choice == CCode::Huffman) return best;
    // 10 bits still leave room for every C symbol (2^10 > 510).
    std::size_t bestBits = bitsWith(f, codes, best, params);
    for (unsigned limit = kMaxCodeLength - 1; limit >= 10; --limit) {
        const BlockTables tables = huffmanTables(f, params, limit);
        if (tables.cLength == best.cLength) continue;
        const std::size_t bits = bitsWith(f, codes, tables, params);
        if (bits < bestBits) {
            bestBits = bits;
            best = tables;
        }
    }
    return best;
}

}  // namespace

Frequencies countSymbols(std::span<const LzToken> tokens) {
    Frequencies f;
    for (const LzToken& t : tokens) {
        ++f.c[t.symbol];
        if (t.symbol >= 256) ++f.p[positionSymbol(t.offset)];
    }
    return f;
}

BlockTables buildBlockTables(std::span<const LzToken> tokens, const LhParams& params,
                             CCode choice) {
    return tablesFor(countSymbols(tokens), tokens.size(), params, choice);
}

std::size_t blockBits(const Frequencies& f, std::size_t codes, const LhParams& params,
                      CCode choice) {
    return bitsWith(f, codes, tablesFor(f, codes, params, choice), params);
}

std::size_t blockBits(std::span<const LzToken> tokens, const LhParams& params, CCode choice) {
    return blockBits(countSymbols(tokens), tokens.size(), params, choice);
}

std::size_t literalBlockBits(std::span<const std::uint8_t> bytes, const LhParams& params) {
    Frequencies f;
    // Four tables side by side: a run of equal bytes does not wait on one counter.
    std::array<std::array<std::uint32_t, 256>, 4> counts{};
    std::size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4) {
        ++counts[0][bytes[i]];
        ++counts[1][bytes[i + 1]];
        ++counts[2][bytes[i + 2]];
        ++counts[3][bytes[i + 3]];
    }
    for (; i < bytes.size(); ++i) ++counts[0][bytes[i]];
    for (unsigned b = 0; b < 256; ++b)
        f.c[b] = counts[0][b] + counts[1][b] + counts[2][b] + counts[3][b];
    return blockBits(f, bytes.size(), params);
}

void writeBlock(std::span<const LzToken> tokens, const LhParams& params, BitWriter& out,
                CCode choice) {
    writeBlock(tokens, countSymbols(tokens), params, out, choice);
}

void writeBlock(std::span<const LzToken> tokens, const Frequencies& counts, const LhParams& params,
                BitWriter& out, CCode choice) {
    assert(!tokens.empty() && tokens.size() <= kMaxBlockCodes);
    const BlockTables tables = tablesFor(counts, tokens.size(), params, choice);
    std::array<std::uint8_t, 17> pLength{};
    writeTables(tokens.size(), tables, params, pLength, out);
    std::array<std::uint16_t, kNumCSymbols> cCode{};
    buildCanonicalCodes(tables.cLength, cCode);
    std::array<std::uint16_t, 17> pCode{};
    buildCanonicalCodes(std::span<const std::uint8_t>(pLength.data(), params.np),
                        std::span<std::uint16_t>(pCode.data(), params.np));

    // Every code fits in 16 bits and a position with its extra bits in 31: 6 bytes a token.
    // Room is made a stretch at a time, so that the buffer grows only as it fills.
    constexpr std::size_t kStretch = 2048;
    for (std::size_t from = 0; from < tokens.size(); from += kStretch) {
        const auto stretch = tokens.subspan(from, std::min(kStretch, tokens.size() - from));
        BitWriter::Run run = out.begin(stretch.size() * 6);
        for (const LzToken& t : stretch) {
            if (t.symbol < 256) {
                run.put(cCode[t.symbol], tables.cLength[t.symbol]);
                continue;
            }
            const unsigned slot = positionSymbol(t.offset);
            const unsigned extraBits = slot <= 1 ? 0 : slot - 1;
            const std::uint32_t extra = slot <= 1 ? 0 : t.offset - (1u << extraBits);
            run.put(cCode[t.symbol], tables.cLength[t.symbol]);
            run.put((std::uint32_t{pCode[slot]} << extraBits) | extra, pLength[slot] + extraBits);
        }
        out.end(run);
    }
}

}  // namespace lha
