// -lh4- .. -lh7-: blocks of static Huffman codes (a pre-table, a literal/length table and a
// position table per block) over an LZ77 window.
#include <algorithm>
#include <array>
#include <cassert>

#include "codec/bit_reader.h"
#include "codec/huffman_decoder.h"
#include "codec/output_window.h"
#include "codec/stream_decoders.h"

namespace lha {
namespace {

constexpr unsigned kNt = 19;  // pre-table symbols
constexpr unsigned kTBits = 5;
constexpr unsigned kCBits = 9;
constexpr unsigned kMaxNp = 32;
constexpr unsigned kLengthBase = 253;  // symbol 256 is a match of 3
// Lookup bits: most literal/length codes fit 12 bits, position codes 8.
constexpr unsigned kCRootBits = 11;
constexpr unsigned kPRootBits = 8;

// A position symbol's distance: `base` plus a number of `extra` bits that follow its code.
struct Position {
    unsigned base;
    unsigned extra;
};

// What a length symbol (>= 256) and a position symbol mean.
struct StandardCodes {
    static constexpr unsigned kNc = 510;  // 256 literals + lengths 3..256
    static constexpr unsigned kNp = 17;   // position symbols of -lh7- (fewer for the others)
    static constexpr std::size_t kMaxMatch = 256;
    static std::size_t length(std::uint32_t c, BitReader&) noexcept { return c - kLengthBase; }
    // Position symbol k: distance - 1 is k for k < 2, else 2^(k-1) + (k-1) bits.
    static constexpr Position position(unsigned ps) noexcept {
        return ps < 2 ? Position{ps + 1, 0} : Position{(1u << (ps - 1)) + 1, ps - 1};
    }
};

// LHark's stream under the -lh7- id: 289 literal/length symbols with extra length bits up to
// 514, and 32 position symbols of two steps per power of two.
struct LharkCodes {
    static constexpr unsigned kNc = 289;
    static constexpr unsigned kNp = 32;
    static constexpr std::size_t kMaxMatch = 514;
    static std::size_t length(std::uint32_t c, BitReader& in) noexcept {
        if (c < 264) return c - kLengthBase;
        if (c == 288) return 514;
        const unsigned k = (c - 260) >> 2;
        return ((4 + (c & 3u)) << k) + 3 + in.take(k);
    }
    static constexpr Position position(unsigned ps) noexcept {
        if (ps < 4) return {ps + 1, 0};
        const unsigned k = (ps - 2) >> 1;
        return {((2 + (ps & 1u)) << k) + 1, k};
    }
};

template <class Codes>
class LhDecoder {
  public:
    static constexpr unsigned kNc = Codes::kNc;

    LhDecoder(const LhParams& params, ByteInput& packed)
        : params_(params), in_(packed), pre_(8, kNt), c_(kCRootBits, kNc), p_(kPRootBits, kMaxNp) {
        // Position entries hold the distance's base, the count of its extra bits and, with the
        // code length, all the bits to consume: one shift takes the code and the extra bits.
        static_assert(Codes::kNp <= kMaxNp && Codes::position(Codes::kNp - 1).base < 0x10000);
        assert(params.np <= Codes::kNp);
        for (unsigned ps = 0; ps < Codes::kNp; ++ps) {
            const Position d = Codes::position(ps);
            positionValues_[ps] = d.base << 16 | d.extra << 8 | d.extra;
        }
    }

    Status run(std::uint64_t originalSize, OutputSink& sink);

  private:
    Status readBlockHeader();
    Result<unsigned> readCount(HuffmanDecoder& table, unsigned count, unsigned nbit,
                               const std::uint32_t* values = nullptr);
    Status readPt(HuffmanDecoder& table, unsigned count, unsigned nbit, int special,
                  const std::uint32_t* values = nullptr);
    // The distance of a resolved position entry; consumes its code and extra bits.
    static std::size_t distance(std::uint32_t e, BitReader& in) noexcept {
        const unsigned total = HuffmanDecoder::codeLength(e), extra = (e >> 8) & 0x1F;
        const auto bits = static_cast<std::uint32_t>((in.window() >> 1) >> (63 - total));
        in.skip(total);
        return (e >> 16) + (bits & ((1u << extra) - 1));
    }
    Status readC();

    LhParams params_;
    BitReader in_;
    HuffmanDecoder pre_, c_, p_;
    std::uint32_t blockLeft_ = 0;
    std::array<std::uint32_t, kMaxNp> positionValues_;
};

// A table's number of code lengths (at most `count`). Zero means the table has one code, read
// here, that every symbol decodes to: `table` is then built already.
template <class Codes>
Result<unsigned> LhDecoder<Codes>::readCount(HuffmanDecoder& table, unsigned count, unsigned nbit,
                                             const std::uint32_t* values) {
    const unsigned n = in_.read(nbit);
    if (n == 0) {
        const unsigned c = in_.read(nbit);
        if (c >= count) return Error::BadData;
        table.buildSingle(static_cast<std::uint16_t>(c), values);
    }
    if (n > count) return Error::BadData;
    return n;
}

template <class Codes>
Status LhDecoder<Codes>::readPt(HuffmanDecoder& table, unsigned count, unsigned nbit, int special,
                                const std::uint32_t* values) {
    const auto counted = readCount(table, count, nbit, values);
    if (!counted) return counted.error();
    const unsigned n = *counted;
    if (n == 0) return {};
    std::array<std::uint8_t, std::max(kNt, kMaxNp)> lengths{};
    unsigned i = 0;
    while (i < n) {
        unsigned len = in_.read(3);
        if (len == 7) {
            while (in_.read(1) == 1)
                if (++len > HuffmanDecoder::kMaxLength) return Error::BadData;
        }
        lengths[i++] = static_cast<std::uint8_t>(len);
        if (static_cast<int>(i) == special) {
            // Up to three zero lengths after the third; may run past n (they are zero anyway).
            i += in_.read(2);
        }
    }
    return table.build({lengths.data(), count}, values);
}

template <class Codes>
Status LhDecoder<Codes>::readC() {
    const auto counted = readCount(c_, kNc, kCBits);
    if (!counted) return counted.error();
    const unsigned n = *counted;
    if (n == 0) return {};
    std::array<std::uint8_t, kNc> lengths{};
    // A local reader: stores of lengths may alias any member, which would keep the bit buffer
    // in memory.
    BitReader in = in_;
    unsigned i = 0;
    bool bad = false;
    while (i < n) {
        in.refill();
        const unsigned t = pre_.decode(in);
        unsigned run;
        if (t == 0) {
            run = 1;
        } else if (t == 1) {
            run = in.take(4) + 3;
        } else if (t == 2) {
            run = in.take(kCBits) + 20;
        } else {
            lengths[i++] = static_cast<std::uint8_t>(t - 2);
            continue;
        }
        if (i + run > n) {
            bad = true;
            break;
        }
        i += run;  // already zero
    }
    in_ = in;
    if (bad) return Error::BadData;
    return c_.build(lengths);
}

template <class Codes>
Status LhDecoder<Codes>::readBlockHeader() {
    // A block header is never legitimately cut by the end of the data.
    auto pastEnd = [&] { return in_.consumedBits() > in_.totalBits(); };
    blockLeft_ = in_.read(16);
    if (pastEnd()) return Error::Truncated;
    if (blockLeft_ == 0) return Error::BadData;
    Status st = readPt(pre_, kNt, kTBits, 3);
    if (st) st = readC();
    if (st) st = readPt(p_, params_.np, params_.pbit, -1, positionValues_.data());
    if (pastEnd()) return Error::Truncated;
    return st;
}

template <class Codes>
Status LhDecoder<Codes>::run(std::uint64_t originalSize, OutputSink& sink) {
    const std::size_t window = std::size_t{1} << params_.dicBits;
    OutputWindow out(window, originalSize, 0x20, Codes::kMaxMatch, true);
    while (!out.finished()) {
        const OutputWindow::Segment seg = out.segment();
        std::uint8_t* p = seg.cur;
        std::uint8_t* const end = seg.end;
        std::uint8_t* const limit = seg.limit;
        // Before `fastEnd` there is room for three literals, or two and a maximal match, so the
        // fast loop checks no output bound but the distance (lengths never exceed kMaxMatch).
        auto before = [p](std::uint8_t* to, std::size_t keep) {
            return static_cast<std::size_t>(to - p) > keep ? to - keep : p;
        };
        std::uint8_t* const fastEnd = std::min(before(end, 3), before(limit, Codes::kMaxMatch + 3));
        while (p < end) {
            if (blockLeft_ == 0)
                if (Status st = readBlockHeader(); !st) return st;
            // The hot loops work on local copies: output stores through a byte pointer may
            // alias any member, which would force the bit buffer back to memory per byte.
            // One refill covers a code, a position code and its extra bits (16 + 16 + 15),
            // or three literal codes.
            BitReader in = in_;
            const std::uint32_t* const cTable = c_.data();
            const std::uint32_t* const pTable = p_.data();
            std::uint32_t n = blockLeft_;
            bool bad = false;
            // Three symbols or fewer per round: literal runs take up to three codes a refill.
            // Decoding is one chain of dependent steps (look up, consume, look up...), so the
            // round's first entry is looked up in the bits from before the refill, which the
            // refill leaves in place: the chain does not wait for the refill (unless those bits
            // were fewer than the lookup's). The same holds for a match after literals, whose
            // entry is looked up before its refill. A literal whose code fits the first level needs
            // nothing but its entry.
            constexpr std::uint32_t kLiteral = HuffmanDecoder::directBelow(256);
            static_assert(256 <= (1u << kCRootBits));
            using H = HuffmanDecoder;
            while (n >= 3 && p < fastEnd) {
                const BitReader unfilled = in;
                in.refill();
                std::uint32_t e = H::entry<kCRootBits>(cTable, unfilled);
                if (unfilled.available() < kCRootBits) [[unlikely]]
                    e = H::entry<kCRootBits>(cTable, in);
                if (e < kLiteral) {
                    in.skip(H::codeLength(e));
                    *p++ = static_cast<std::uint8_t>(e >> 16);
                    --n;
                    e = H::entry<kCRootBits>(cTable, in);
                    if (e < kLiteral) {
                        in.skip(H::codeLength(e));
                        *p++ = static_cast<std::uint8_t>(e >> 16);
                        --n;
                        e = H::entry<kCRootBits>(cTable, in);
                        if (e < kLiteral) {
                            in.skip(H::codeLength(e));
                            *p++ = static_cast<std::uint8_t>(e >> 16);
                            --n;
                            continue;
                        }
                    }
                    in.refill();  // the code, a position code and its extra bits
                }
                const std::uint32_t c = H::finish<kCRootBits>(cTable, in, e);
                --n;
                if (c < 256) {
                    *p++ = static_cast<std::uint8_t>(c);
                    continue;
                }
                const std::size_t len = Codes::length(c, in);
                const std::size_t dist = distance(
                    H::resolve<kPRootBits>(pTable, in, H::entry<kPRootBits>(pTable, in)), in);
                if (dist > window) [[unlikely]] {
                    bad = true;
                    break;
                }
                copyMatch(p, dist, len);
                p += len;
            }
            // The block's and the segment's last few symbols, every bound checked.
            while (!bad && n != 0 && p < end) {
                in.refill();
                const std::uint32_t c = HuffmanDecoder::decode<kCRootBits>(cTable, in);
                --n;
                if (c < 256) {
                    *p++ = static_cast<std::uint8_t>(c);
                    continue;
                }
                const std::size_t len = Codes::length(c, in);
                const std::size_t dist = distance(
                    H::resolve<kPRootBits>(pTable, in, H::entry<kPRootBits>(pTable, in)), in);
                if (dist > window || len > static_cast<std::size_t>(limit - p)) [[unlikely]] {
                    bad = true;
                    break;
                }
                copyMatch(p, dist, len);
                p += len;
            }
            in_ = in;
            blockLeft_ = n;
            if (bad) return in_.overrun() ? Error::Truncated : Error::BadData;
        }
        if (in_.overrun()) return Error::Truncated;
        if (Status st = out.commit(p, sink); !st) return st;
    }
    return {};
}

}  // namespace

Status decodeLh(const LhParams& params, ByteInput& packed, std::uint64_t originalSize,
                OutputSink& sink) {
    LhDecoder<StandardCodes> decoder(params, packed);
    return decoder.run(originalSize, sink);
}

Status decodeLhark(ByteInput& packed, std::uint64_t originalSize, OutputSink& sink) {
    LhDecoder<LharkCodes> decoder({16, 32, 6}, packed);
    return decoder.run(originalSize, sink);
}

}  // namespace lha
