// Canonical Huffman decoding tables built from code lengths (the static-Huffman methods).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "codec/bit_reader.h"
#include "common/error.h"

namespace lha {

// A lookup table indexed by the next `rootBits` bits. Codes longer than that go through a
// second table of 2^(16 - rootBits) entries per root slot, so any code takes two lookups at most.
class HuffmanDecoder {
  public:
    static constexpr unsigned kMaxLength = 16;
    static constexpr unsigned kMaxSymbols = 512;

    // `rootBits` 1..15; `maxSymbols` (at most kMaxSymbols) bounds every later build.
    HuffmanDecoder(unsigned rootBits, unsigned maxSymbols);

    // Builds the table from lengths (0 = unused, at most 16). The code must be complete: an
    // over-subscribed, incomplete or empty set of lengths is Error::BadData. With `values`, the
    // entry of symbol s is values[s] plus its code length instead of s << 16 plus the length: a
    // decoder's own meaning of the symbol in bits 8..31 (bit 7 clear), and in bits 0..5 any bits
    // that follow the code to consume with it (code and those at most 32 bits). Such entries are
    // read with entry() and resolve().
    [[nodiscard]] Status build(std::span<const std::uint8_t> lengths,
                               const std::uint32_t* values = nullptr);
    // A table that yields `symbol` (or values[symbol]) for every input and consumes no bits.
    void buildSingle(std::uint16_t symbol, const std::uint32_t* values = nullptr);

    // Decodes one symbol; needs at least 16 bits available in `in`.
    std::uint32_t decode(BitReader& in) const noexcept {
        std::uint32_t e = table_[in.peek(rootBits_)];
        if (e & kSubFlag) [[unlikely]] {
            auto next = static_cast<std::uint32_t>((in.window() << rootBits_) >> (64 - subBits_));
            e = table_[(e >> 16) + next];
        }
        in.skip(e & kLengthMask);
        return e >> 16;
    }

    // The same with the root size known at compile time, on the raw table, for hot loops that
    // keep everything in registers (stores of output bytes may alias any member).
    template <unsigned RootBits>
    static std::uint32_t decode(const std::uint32_t* table, BitReader& in) noexcept {
        return finish<RootBits>(table, in, entry<RootBits>(table, in));
    }
    // The same in two steps, for loops that look at the first-level entry before they decide:
    // the entry for the next bits (which may be a link to a second table), then its symbol with
    // the code consumed.
    template <unsigned RootBits>
    static std::uint32_t entry(const std::uint32_t* table, const BitReader& in) noexcept {
        return table[in.peek(RootBits)];
    }
    template <unsigned RootBits>
    static std::uint32_t finish(const std::uint32_t* table, BitReader& in,
                                std::uint32_t e) noexcept {
        e = resolve<RootBits>(table, in, e);
        in.skip(e & kLengthMask);
        return e >> 16;
    }
    // The final entry for the next code, which `e` (its first-level entry) may link to; consumes
    // nothing.
    template <unsigned RootBits>
    static std::uint32_t resolve(const std::uint32_t* table, const BitReader& in,
                                 std::uint32_t e) noexcept {
        if (e & kSubFlag) [[unlikely]] {
            auto next = static_cast<std::uint32_t>((in.window() << RootBits) >> (48 + RootBits));
            e = table[(e >> 16) + next];
        }
        return e;
    }
    // The bits an entry's symbol takes: its code's length (plus what `values` added to it); 0 for
    // a link to a second table.
    static unsigned codeLength(std::uint32_t e) noexcept { return e & kLengthMask; }
    // First-level entries below directBelow(k) (k at most 2^rootBits) are the symbols under k
    // whose whole code is in the first level: a link to a second table holds its offset, at
    // least 2^rootBits, where the symbol goes.
    static constexpr std::uint32_t directBelow(std::uint32_t k) noexcept { return k << 16; }
    const std::uint32_t* data() const noexcept { return table_.get(); }
    unsigned rootBits() const noexcept { return rootBits_; }

  private:
    // The length sits in the low 6 bits so that a shift by the entry itself consumes the code
    // (x86 shifts use the count modulo 64): one operation less on the decoder's critical path.
    static constexpr std::uint32_t kLengthMask = 0x3F;
    static constexpr std::uint32_t kSubFlag = 0x80;

    unsigned rootBits_;
    unsigned subBits_;
    unsigned maxSymbols_;
    // entry: symbol (or second-table offset) << 16 | flag (bit 7) | length (bits 0..5)
    std::unique_ptr<std::uint32_t[]> table_;
};

}  // namespace lha
