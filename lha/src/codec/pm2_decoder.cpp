// -pm2- (PMarc 2): an 8 KiB window; literals are positions in a recency list. A command table
// (29 symbols) and a distance-class table are sent as code lengths at the start and replaced at
// fixed output positions.
#include <array>
#include <memory>
#include <span>

#include "codec/bit_reader.h"
#include "codec/output_window.h"
#include "codec/recency_list.h"
#include "codec/stream_decoders.h"

namespace lha {
namespace {

constexpr std::size_t kWindow = 8192;
constexpr unsigned kCommands = 29;  // 8 literal classes + 21 copy classes
constexpr unsigned kMaxLength = 16;

// A canonical code in one flat table indexed by the next `bits` bits. PMarc's tables may be
// incomplete: a code word outside them is corrupt data, found when it is read.
class FlatCode {
  public:
    FlatCode() : table_(std::make_unique<std::uint16_t[]>(std::size_t{1} << kMaxLength)) {}

    void buildSingle(unsigned symbol) noexcept {
        bits_ = 0;
        single_ = symbol;
    }

    // Lengths 0 (unused) .. 16. Over-subscribed or empty sets are Error::BadData.
    Status build(std::span<const std::uint8_t> lengths) noexcept {
        std::array<std::uint32_t, kMaxLength + 1> count{};
        unsigned maxLen = 0;
        for (std::uint8_t len : lengths) {
            if (len > kMaxLength) return Error::BadData;
            ++count[len];
            maxLen = std::max<unsigned>(maxLen, len);
        }
        if (maxLen == 0) return Error::BadData;
        std::uint32_t kraft = 0;
        for (unsigned len = 1; len <= kMaxLength; ++len) kraft += count[len] << (kMaxLength - len);
        if (kraft > (1u << kMaxLength)) return Error::BadData;
        std::array<std::uint32_t, kMaxLength + 1> next{};
        std::uint32_t code = 0;
        for (unsigned len = 1; len <= kMaxLength; ++len) {
            next[len] = code;
            code = (code + count[len]) << 1;
        }
        bits_ = maxLen;
        std::fill_n(table_.get(), std::size_t{1} << maxLen, std::uint16_t{0});
        for (std::size_t sym = 0; sym < lengths.size(); ++sym) {
            const unsigned len = lengths[sym];
            if (len == 0) continue;
            const std::size_t first = std::size_t{next[len]++} << (maxLen - len);
            std::fill_n(table_.get() + first, std::size_t{1} << (maxLen - len),
                        static_cast<std::uint16_t>(sym << 5 | len));
        }
        return {};
    }

    // The next symbol, or -1 for a code word the table does not assign. Needs 16 bits available.
    int decode(BitReader& in) const noexcept {
        if (bits_ == 0) return static_cast<int>(single_);
        const std::uint16_t e = table_[in.peek(bits_)];
        if (e == 0) return -1;
        in.skip(e & 31u);
        return e >> 5;
    }

  private:
    std::unique_ptr<std::uint16_t[]> table_;
    unsigned bits_ = 0;
    unsigned single_ = 0;
};

struct Class {
    std::uint16_t base;
    std::uint8_t bits;
};
// Literal classes: ranges of recency-list positions.
constexpr std::array<Class, 8> kLiterals{
    {{0, 3}, {8, 3}, {16, 4}, {32, 5}, {64, 5}, {96, 5}, {128, 6}, {192, 6}}};
// Copy classes 15..19: ranges of lengths.
constexpr std::array<Class, 5> kLengths{{{17, 3}, {25, 3}, {33, 5}, {65, 6}, {129, 7}}};

class Pm2Decoder {
  public:
    explicit Pm2Decoder(ByteInput& packed) : in_(packed) {}
    Status run(std::uint64_t originalSize, OutputSink& sink);

  private:
    Status readCommands();
    Status readClasses(unsigned count);
    Status update(std::uint64_t point);

    BitReader in_;
    FlatCode commands_, classes_;
    bool needClasses_ = false;  // the command table uses distance classes
    bool haveClasses_ = false;
};

Status Pm2Decoder::readCommands() {
    const unsigned n = in_.read(5);
    const unsigned shortest = in_.read(3);
    needClasses_ = n >= 10 && !(n == kCommands && shortest == 0);
    if (shortest == 0) {
        if (n == 0 || n > kCommands) return Error::BadData;
        commands_.buildSingle(n - 1);
        return {};
    }
    const unsigned width = in_.read(3);
    if (width == 0) return Error::BadData;
    std::array<std::uint8_t, 32> lengths{};
    for (unsigned s = 0; s < n; ++s) {
        const unsigned v = in_.read(width);
        if (v == 0) continue;
        // Symbols 29 and 30 mean nothing.
        if (s >= kCommands) return Error::BadData;
        const unsigned len = shortest + v - 1;
        if (len > kMaxLength) return Error::BadData;
        lengths[s] = static_cast<std::uint8_t>(len);
    }
    return commands_.build({lengths.data(), kCommands});
}

Status Pm2Decoder::readClasses(unsigned count) {
    if (!needClasses_) return {};
    std::array<std::uint8_t, 8> lengths{};
    unsigned used = 0, only = 0;
    for (unsigned j = 0; j < count; ++j) {
        lengths[j] = static_cast<std::uint8_t>(in_.read(3));
        if (lengths[j] != 0) {
            ++used;
            only = j;
        }
    }
    if (used == 0) return Error::BadData;
    haveClasses_ = true;
    if (used == 1) {
        classes_.buildSingle(only);
        return {};
    }
    return classes_.build({lengths.data(), count});
}

// The tables sent when the output reaches `point`.
Status Pm2Decoder::update(std::uint64_t point) {
    if (point == 1024) return readClasses(6);
    if (point == 2048) return readClasses(7);
    const bool fresh = in_.read(1) == 1;
    if (fresh)
        if (Status st = readCommands(); !st) return st;
    // At 4096 the classes grow to cover the whole window, whether or not commands changed.
    if (fresh || point == 4096) return readClasses(8);
    return {};
}

Status Pm2Decoder::run(std::uint64_t originalSize, OutputSink& sink) {
    in_.read(1);  // always 1; its meaning is unknown, and other readers ignore it as well
    Status tables = readCommands();
    if (tables) tables = readClasses(5);
    if (in_.pastEnd()) return Error::Truncated;
    if (!tables) return tables;

    RecencyList recent;
    OutputWindow out(kWindow, originalSize);
    std::uint64_t point = 1024;
    while (!out.finished()) {
        const OutputWindow::Segment seg = out.segment();
        std::uint8_t* p = seg.cur;
        // The last command may run past the declared size: it is cut there.
        std::uint8_t* const stop = seg.limit;
        while (p < seg.end) {
            in_.refill();  // a command takes at most 16 + 7 + 7 + 12 bits
            const int s = commands_.decode(in_);
            if (s < 0) return in_.pastEnd() ? Error::Truncated : Error::BadData;
            if (s < 8) {
                const Class& lit = kLiterals[static_cast<unsigned>(s)];
                *p++ = recent.take(lit.base + in_.take(lit.bits));
            } else {
                const unsigned c = static_cast<unsigned>(s) - 8;
                std::size_t length;
                if (c <= 14) {
                    length = c + 2;
                } else if (c <= 19) {
                    const Class& cls = kLengths[c - 15];
                    length = cls.base + in_.take(cls.bits);
                } else {
                    length = 256;
                }
                std::size_t offset = 0;
                if (c == 0) {
                    offset = in_.take(6);
                } else if (c <= 19) {
                    if (!haveClasses_) return Error::BadData;
                    const int v = classes_.decode(in_);
                    if (v < 0) return in_.pastEnd() ? Error::Truncated : Error::BadData;
                    offset = v == 0 ? in_.take(6)
                                    : (std::size_t{1} << (v + 5)) +
                                          in_.take(static_cast<unsigned>(v) + 5);
                }
                // Before the start of the output the window reads as spaces.
                const std::size_t dist = offset + 1;
                length = std::min(length, static_cast<std::size_t>(stop - p));
                for (std::size_t k = 0; k < length; ++k, ++p) {
                    *p = p[-static_cast<std::ptrdiff_t>(dist)];
                    recent.touch(*p);
                }
            }
            if (in_.farPastEnd()) return Error::Truncated;
            const std::uint64_t produced = out.produced(p);
            if (produced >= point && produced < originalSize) {
                if (Status st = update(point); !st)
                    return in_.pastEnd() ? Status{Error::Truncated} : st;
                point = point < 4096 ? point * 2 : point + 4096;
            }
        }
        if (in_.overrun()) return Error::Truncated;
        if (Status st = out.commit(p, sink); !st) return st;
    }
    return {};
}

}  // namespace

Status decodePm2(ByteInput& packed, std::uint64_t originalSize, OutputSink& sink) {
    Pm2Decoder decoder(packed);
    return decoder.run(originalSize, sink);
}

}  // namespace lha
