// Table construction for canonical codes: codes are assigned in order of length, then symbol.
#include "codec/huffman_decoder.h"

#include <algorithm>
#include <array>
#include <cassert>

namespace lha {

HuffmanDecoder::HuffmanDecoder(unsigned rootBits, unsigned maxSymbols)
    : rootBits_(rootBits), subBits_(kMaxLength - rootBits), maxSymbols_(maxSymbols) {
    assert(rootBits >= 1 && rootBits < kMaxLength);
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

void HuffmanDecoder::buildSingle(std::uint16_t symbol) {
    std::fill_n(table_.get(), std::size_t{1} << rootBits_, std::uint32_t{symbol} << 16);
}

Status HuffmanDecoder::build(std::span<const std::uint8_t> lengths) {
    if (lengths.size() > maxSymbols_) return Error::BadData;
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

    std::array<std::uint32_t, kMaxLength + 1> next{};
    std::uint32_t code = 0;
    for (unsigned len = 1; len <= kMaxLength; ++len) {
        next[len] = code;
        code = (code + count[len]) << 1;
    }

    const std::size_t roots = std::size_t{1} << rootBits_;
    std::size_t subNext = roots;
    std::fill_n(table_.get(), roots, 0u);
    for (std::size_t sym = 0; sym < lengths.size(); ++sym) {
        const unsigned len = lengths[sym];
        if (len == 0) continue;
        const std::uint32_t c = next[len]++;
        const std::uint32_t entry = static_cast<std::uint32_t>(sym) << 16 | len;
        if (len <= rootBits_) {
            const std::size_t first = std::size_t{c} << (rootBits_ - len);
            std::fill_n(table_.get() + first, std::size_t{1} << (rootBits_ - len), entry);
            continue;
        }
        const unsigned extra = len - rootBits_;
        std::uint32_t& root = table_[c >> extra];
        if (!(root & kSubFlag)) {
            root = static_cast<std::uint32_t>(subNext) << 16 | kSubFlag;
            subNext += std::size_t{1} << subBits_;
        }
        const std::size_t base = root >> 16;
        const std::size_t low = c & ((1u << extra) - 1);
        const std::size_t first = base + (low << (subBits_ - extra));
        std::fill_n(table_.get() + first, std::size_t{1} << (subBits_ - extra), entry);
    }
    return {};
}

}  // namespace lha
