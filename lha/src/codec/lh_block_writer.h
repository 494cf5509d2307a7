// Writes one -lh5- .. -lh7- block: code count, pre-table, C table, P table, then the codes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/bit_writer.h"
#include "codec/lz_token.h"

namespace lha {

// Code lengths of one block's C (literal/length) and P (position) tables.
struct BlockTables {
    std::array<std::uint8_t, kNumCSymbols> cLength{};
    std::array<std::uint8_t, 17> pLength{};
    unsigned pUsed = 0;  // position symbols in use: <= 1 is written as the P shortcut
    unsigned pSingle = 0;
};

// How a block's C code is chosen. Huffman: the Huffman code of its counts, limited to 16 bits.
// Smallest: of the codes limited to 10..16 bits, the one that takes the fewest bits with its
// table; a shorter limit trades a little in the codes for fewer long lengths to spell in the
// table. Several times the work, for the blocks that are finally written.
enum class CCode { Huffman, Smallest };

// The tables a block of `tokens` is written with. The C table always has at least two codes:
// some readers reject the single-code shortcut there, so a lone symbol gets a neighbour.
BlockTables buildBlockTables(std::span<const LzToken> tokens, const LhParams& params,
                             CCode choice = CCode::Huffman);

// How often each C and P symbol occurs in a run of tokens.
struct Frequencies {
    std::array<std::uint32_t, kNumCSymbols> c{};
    std::array<std::uint32_t, 17> p{};
};

Frequencies countSymbols(std::span<const LzToken> tokens);

// Bits writeBlock() would append for `tokens`, tables included, without writing them.
std::size_t blockBits(std::span<const LzToken> tokens, const LhParams& params,
                      CCode choice = CCode::Huffman);

// The same for a block of `codes` tokens with these counts.
std::size_t blockBits(const Frequencies& counts, std::size_t codes, const LhParams& params,
                      CCode choice = CCode::Huffman);

// blockBits() of a block of the literals `bytes` (1..65535 of them), from their counts alone.
std::size_t literalBlockBits(std::span<const std::uint8_t> bytes, const LhParams& params);

// Appends a block of 1..65535 tokens to `out`.
void writeBlock(std::span<const LzToken> tokens, const LhParams& params, BitWriter& out,
                CCode choice = CCode::Huffman);

// The same with the tokens' counts (countSymbols()) at hand.
void writeBlock(std::span<const LzToken> tokens, const Frequencies& counts, const LhParams& params,
                BitWriter& out, CCode choice = CCode::Huffman);

}  // namespace lha
