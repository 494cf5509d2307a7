// Table construction for canonical codes: codes are assigned in order of length, then symbol.
#include "codec/huffman_decoder.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace lha {

HuffmanDecoder::HuffmanDecoder(unsigned rootBits, unsigned maxSymbols)
    : rootBits_(rootBits), subBits_(kMaxLength - rootBits), maxSymbols_(maxSymbols) {
    assert(rootBits >= 1 && rootBits < kMaxLength && maxSymbols <= kMaxSymbols);
    std::size_t roots = std::size_t{1} << rootBits;
    // Each root slot that leads to long codes holds at least one symbol.
    std::size_t subTables = std::min<std::size_t>(maxSymbols, roots);
    // Left uninitialised: build() fills every root slot, and a complete code every second-table
    // slot it links; decoders build before they decode. (Clearing ~110 KB of tables per entry
    // was a large part of extracting many small files.)
    const std::size_t size = roots + subTables * (std::size_t{1} << subBits_);
    assert(size <= 0x10000);
    table_ = std::make_unique_for_overwrite<std::uint32_t[]>(size);
}

void HuffmanDecoder::buildSingle(std::uint16_t symbol, const std::uint32_t* values) {
    std::fill_n(table_.get(), std::size_t{1} << rootBits_,
                values ? values[symbol] : std::uint32_t{symbol} << 16);
}

Status HuffmanDecoder::build(std::span<const std::uint8_t> lengths, const std::uint32_t* values) {
    if (lengths.size() > std::min(maxSymbols_, kMaxSymbols)) return Error::BadData;
    std::array<std::uint32_t, kMaxLength + 1> count{};
    for (std::uint8_t len : lengths) {
        if (len > kMaxLength) return Error::BadData;
        ++count[len];
    }
    count[0] = 0;
    std::uint32_t kraft = 0;
    for (unsigned len = 1; len <= kMaxLength; ++len) kraft += count[len] << (kMaxLength - len);
    // Anything but a complete code is how corrupt (or foreign) streams show up.
    if (kraft != (1u << kMaxLength)) return Error::BadData;

    // Symbols in code order (by length, then symbol): canonical codes then fill the table front
    // to back, the short codes the root slots, the long ones their second tables, which follow
    // each other in the order of their root slots. No slot is written twice, none is left out
    // (the code is complete), and no branch depends on the lengths but the loops' own.
    std::array<std::uint32_t, kMaxLength + 2> first{};
    for (unsigned len = 1; len <= kMaxLength; ++len) first[len + 1] = first[len] + count[len];
    std::array<std::uint16_t, kMaxSymbols> order;
    {
        std::array<std::uint32_t, kMaxLength + 1> at{};
        std::copy_n(first.begin(), kMaxLength + 1, at.begin());
        at[0] = first[kMaxLength + 1];  // unused symbols after the rest, never read
        for (std::size_t sym = 0; sym < lengths.size(); ++sym)
            order[at[lengths[sym]]++] = static_cast<std::uint16_t>(sym);
    }

    // Entries in code order, less the code length.
    std::array<std::uint32_t, kMaxSymbols> value;
    const std::size_t used = first[kMaxLength + 1];
    for (std::size_t k = 0; k < used; ++k)
        value[k] = values ? values[order[k]] : std::uint32_t{order[k]} << 16;

    std::uint32_t* const table = table_.get();
    std::size_t slot = 0;  // root slots filled so far
    for (unsigned len = 1; len <= rootBits_; ++len) {
        const std::size_t span = std::size_t{1} << (rootBits_ - len);
        for (std::uint32_t k = first[len]; k < first[len + 1]; ++k, slot += span)
            std::fill_n(table + slot, span, value[k] + len);
    }
    // The remaining root slots lead to second tables, laid out in slot order.
    const std::size_t roots = std::size_t{1} << rootBits_;
    for (std::size_t r = slot; r < roots; ++r)
        table[r] = static_cast<std::uint32_t>(roots + ((r - slot) << subBits_)) << 16 | kSubFlag;
    std::uint32_t* sub = table + roots;
    for (unsigned len = rootBits_ + 1; len <= kMaxLength; ++len) {
        const std::size_t span = std::size_t{1} << (kMaxLength - len);
        for (std::uint32_t k = first[len]; k < first[len + 1]; ++k, sub += span)
            std::fill_n(sub, span, value[k] + len);
    }
    return {};
}

}  // namespace lha
