// Length-limited Huffman code lengths and canonical codes for the encoders' tables.
#pragma once

#include <cstdint>
#include <span>

namespace lha {

constexpr unsigned kMaxCodeLength = 16;

// Fills `lengths` (same size as `freqs`) with Huffman code lengths of at most `maxLength`.
// Symbols of frequency 0 get length 0. With two or more used symbols the code is complete
// (Kraft sum exactly 1); a single used symbol gets length 1 and none gives all zeros, which
// the caller turns into a complete table or a single-code shortcut.
void buildCodeLengths(std::span<const std::uint32_t> freqs, std::span<std::uint8_t> lengths,
                      unsigned maxLength = kMaxCodeLength);

// Canonical codes from lengths, as readers rebuild them: shorter codes first, and within one
// length in increasing symbol order. `codes` has the size of `lengths`.
void buildCanonicalCodes(std::span<const std::uint8_t> lengths, std::span<std::uint16_t> codes);

}  // namespace lha
