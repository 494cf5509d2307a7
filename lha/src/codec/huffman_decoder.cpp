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

namespace {

// `count` codes of length `len`, 2^SpanBits slots each, from their entries less the length.
template <unsigned SpanBits>
void fillSpans(std::uint32_t* to, const std::uint32_t* value, std::size_t count, unsigned len) {
    constexpr std::size_t kSpan = std::size_t{1} << SpanBits;
    for (std::size_t k = 0; k < count; ++k, to += kSpan) {
        const std::uint32_t e = value[k] + len;
        for (std::size_t j = 0; j < kSpan; ++j) to[j] = e;
    }
}

// The same for any span: small spans (long codes, the most numerous) get loops of a fixed size.
void fillCodes(std::uint32_t* to, const std::uint32_t* value, std::size_t count, unsigned len,
               unsigned spanBits) {
    switch (spanBits) {
        case 0:
            return fillSpans<0>(to, value, count, len);
        case 1:
            return fillSpans<1>(to, value, count, len);
        case 2:
            return fillSpans<2>(to, value, count, len);
        case 3:
            return fillSpans<3>(to, value, count, len);
        case 4:
            return fillSpans<4>(to, value, count, len);
        case 5:
            return fillSpans<5>(to, value, count, len);
        default:
            for (std::size_t k = 0; k < count; ++k, to += std::size_t{1} << spanBits)
                std::fill_n(to, std::size_t{1} << spanBits, value[k] + len);
    }
}

}  // namespace

Status HuffmanDecoder::build(std::span<const std::uint8_t> lengths, const std::uint32_t* values) {
    if (lengths.size() > std::min(maxSymbols_, kMaxSymbols)) return Error::BadData;
    // The symbols are counted and placed as four quarters side by side: each quarter's counters
    // are a chain of increments of its own, so a run of one length waits less on the store of
    // the increment before.
    constexpr std::size_t kParts = 4;
    const std::size_t n = lengths.size();
    const std::size_t part = (n + kParts - 1) / kParts;
    std::array<std::uint8_t, kMaxSymbols + kParts> len{};  // zero past the end
    std::copy(lengths.begin(), lengths.end(), len.begin());
    unsigned longest = 0;
    for (std::size_t s = 0; s < n; ++s) longest = std::max<unsigned>(longest, len[s]);
    if (longest > kMaxLength) return Error::BadData;
    std::array<std::array<std::uint32_t, kMaxLength + 1>, kParts> partCount{};
    for (std::size_t s = 0; s < part; ++s)
        for (std::size_t k = 0; k < kParts; ++k) ++partCount[k][len[k * part + s]];
    std::array<std::uint32_t, kMaxLength + 1> count{};
    for (unsigned l = 1; l <= kMaxLength; ++l)
        for (std::size_t k = 0; k < kParts; ++k) count[l] += partCount[k][l];
    std::uint32_t kraft = 0;
    for (unsigned l = 1; l <= kMaxLength; ++l) kraft += count[l] << (kMaxLength - l);
    // Anything but a complete code is how corrupt (or foreign) streams show up.
    if (kraft != (1u << kMaxLength)) return Error::BadData;

    // Entries (less the code length) in code order (by length, then symbol): canonical codes
    // then fill the table front to back, the short codes the root slots, the long ones their
    // second tables, which follow each other in the order of their root slots. No slot is
    // written twice, none is left out (the code is complete), and no branch depends on the
    // lengths but the loops' own.
    std::array<std::uint32_t, kMaxLength + 2> first{};
    for (unsigned l = 1; l <= kMaxLength; ++l) first[l + 1] = first[l] + count[l];
    std::array<std::uint32_t, kMaxSymbols + kParts> value;
    {
        std::array<std::array<std::uint32_t, kMaxLength + 1>, kParts> at;
        for (unsigned l = 0; l <= kMaxLength; ++l) {
            // Unused symbols (and the padding) after the rest, never read.
            std::uint32_t at0 = l == 0 ? first[kMaxLength + 1] : first[l];
            for (std::size_t k = 0; k < kParts; ++k) {
                at[k][l] = at0;
                at0 += partCount[k][l];
            }
        }
        for (std::size_t s = 0; s < part; ++s) {
            for (std::size_t k = 0; k < kParts; ++k) {
                const std::size_t sym = k * part + s;
                const std::uint32_t v = values == nullptr ? static_cast<std::uint32_t>(sym) << 16
                                        : sym < n         ? values[sym]
                                                          : 0;
                value[at[k][len[sym]]++] = v;
            }
        }
    }

    std::uint32_t* const table = table_.get();
    std::size_t slot = 0;  // root slots filled so far
    for (unsigned l = 1; l <= rootBits_; ++l) {
        const unsigned spanBits = rootBits_ - l;
        fillCodes(table + slot, value.data() + first[l], count[l], l, spanBits);
        slot += std::size_t{count[l]} << spanBits;
    }
    // The remaining root slots lead to second tables, laid out in slot order.
    const std::size_t roots = std::size_t{1} << rootBits_;
    for (std::size_t r = slot; r < roots; ++r)
        table[r] = static_cast<std::uint32_t>(roots + ((r - slot) << subBits_)) << 16 | kSubFlag;
    std::uint32_t* sub = table + roots;
    for (unsigned l = rootBits_ + 1; l <= kMaxLength; ++l) {
        const unsigned spanBits = kMaxLength - l;
        fillCodes(sub, value.data() + first[l], count[l], l, spanBits);
        sub += std::size_t{count[l]} << spanBits;
    }
    return {};
}

}  // namespace lha
