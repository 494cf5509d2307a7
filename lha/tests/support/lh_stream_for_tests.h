// Test-side writers for crafting packed streams bit by bit: an MSB-first bit writer, canonical
// codes from lengths, and a block writer for the static-Huffman methods that can also write
// deliberately broken tables.
#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace lha::test {

class TestBitWriter {
  public:
    void put(std::uint32_t value, unsigned bits) {
        for (unsigned i = bits; i-- > 0;) {
            acc_ = static_cast<std::uint8_t>(static_cast<std::uint32_t>(acc_) << 1 |
                                             ((value >> i) & 1u));
            if (++fill_ == 8) {
                bytes_.push_back(acc_);
                acc_ = 0;
                fill_ = 0;
            }
        }
    }
    // Flushes the last partial byte with zero bits.
    std::vector<std::uint8_t> finish() {
        std::vector<std::uint8_t> out = bytes_;
        if (fill_ != 0) out.push_back(static_cast<std::uint8_t>(acc_ << (8 - fill_)));
        return out;
    }

  private:
    std::vector<std::uint8_t> bytes_;
    std::uint8_t acc_ = 0;
    unsigned fill_ = 0;
};

// Canonical codes in the LHA order (by length, then symbol). Lengths past 16 (a broken table
// being written) get code 0.
inline std::vector<std::uint32_t> canonicalCodes(const std::vector<std::uint8_t>& lengths) {
    std::array<std::uint32_t, 256> count{}, next{};
    for (auto len : lengths) ++count[len];
    count[0] = 0;
    std::uint32_t code = 0;
    for (unsigned len = 1; len <= 16; ++len) {
        next[len] = code;
        code = (code + count[len]) << 1;
    }
    std::vector<std::uint32_t> codes(lengths.size());
    for (std::size_t s = 0; s < lengths.size(); ++s)
        if (lengths[s] != 0) codes[s] = next[lengths[s]]++;
    return codes;
}

// A complete code over n symbols with lengths k-1 and k (k = ceil(log2 n)).
inline std::vector<std::uint8_t> flatLengths(unsigned n) {
    unsigned k = 0;
    while ((1u << k) < n) ++k;
    const unsigned shortOnes = (1u << k) - n;
    std::vector<std::uint8_t> lengths(n, static_cast<std::uint8_t>(k));
    for (unsigned s = 0; s < shortOnes; ++s) lengths[s] = static_cast<std::uint8_t>(k - 1);
    return lengths;
}

struct LhLayout {
    unsigned np;    // 14, 14, 16, 17
    unsigned pbit;  // 4, 4, 5, 5
};
inline constexpr LhLayout kLh4{14, 4}, kLh5{14, 4}, kLh6{16, 5}, kLh7{17, 5};

// Writes -lh4-..-lh7- blocks: a block header with explicit tables, then literals and matches.
class LhBlockWriter {
  public:
    explicit LhBlockWriter(LhLayout layout) : layout_(layout) {}

    TestBitWriter& bits() { return w_; }

    // A table in the pre-table/P-table form: n, lengths (3 bits or 111 + ones + 0), and for
    // the pre-table the 2-bit skip (written as 0) after the third length.
    void putPt(const std::vector<std::uint8_t>& lengths, unsigned nbit, bool preTable) {
        w_.put(static_cast<std::uint32_t>(lengths.size()), nbit);
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            putLength(lengths[i]);
            if (preTable && i == 2) w_.put(0, 2);
        }
    }
    void putLength(unsigned len) {
        if (len < 7) {
            w_.put(len, 3);
        } else {
            w_.put(7, 3);
            for (unsigned k = 7; k < len; ++k) w_.put(1, 1);
            w_.put(0, 1);
        }
    }

    // A block header whose C and P tables carry the given lengths; the C lengths go through a
    // flat pre-table, one symbol per length (no zero-run symbols).
    void header(std::uint32_t count, const std::vector<std::uint8_t>& cLengths,
                const std::vector<std::uint8_t>& pLengths) {
        putCountAndC(count, cLengths);
        putPt(pLengths, layout_.pbit, false);
        pLengths_ = pLengths;
        pLengths_.resize(layout_.np, 0);
        pCodes_ = canonicalCodes(pLengths_);
    }
    // A header with flat C codes and a P table of one code (of no bits) for position symbol
    // `psym`: only distances of that symbol's class are codable.
    void headerWithOnePosition(std::uint32_t count, unsigned psym) {
        putCountAndC(count, flatLengths(510));
        w_.put(0, layout_.pbit);
        w_.put(psym, layout_.pbit);
        pLengths_.assign(layout_.np, 0);
        pCodes_.assign(layout_.np, 0);
    }
    // A header with flat C and P codes, so that every literal, length and distance is codable.
    void flatHeader(std::uint32_t count) {
        header(count, flatLengths(510), flatLengths(layout_.np));
    }

    void literal(std::uint8_t c) { w_.put(cCodes_[c], cLengths_[c]); }
    void match(unsigned len, unsigned dist) {
        const unsigned sym = len + 253;
        w_.put(cCodes_[sym], cLengths_[sym]);
        const unsigned off = dist - 1;
        unsigned p = 0;
        while ((off >> p) > 1) ++p;
        const unsigned psym = off <= 1 ? off : p + 1;
        if (psym >= pCodes_.size()) throw std::out_of_range("distance not codable");
        w_.put(pCodes_[psym], pLengths_[psym]);
        if (psym > 1) w_.put(off - (1u << (psym - 1)), psym - 1);
    }

    std::vector<std::uint8_t> finish() { return w_.finish(); }

  private:
    void putCountAndC(std::uint32_t count, const std::vector<std::uint8_t>& cLengths) {
        w_.put(count, 16);
        const auto pre = flatLengths(19);
        const auto preCodes = canonicalCodes(pre);
        putPt(pre, 5, true);
        w_.put(static_cast<std::uint32_t>(cLengths.size()), 9);
        for (auto len : cLengths) {
            const unsigned sym = len == 0 ? 0 : len + 2u;
            w_.put(preCodes[sym], pre[sym]);
        }
        cLengths_ = cLengths;
        cLengths_.resize(510, 0);
        cCodes_ = canonicalCodes(cLengths_);
    }

    LhLayout layout_;
    TestBitWriter w_;
    std::vector<std::uint8_t> cLengths_, pLengths_;
    std::vector<std::uint32_t> cCodes_, pCodes_;
};

}  // namespace lha::test
