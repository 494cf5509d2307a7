// -pm1- (PMarc 1): no transmitted tables. A 5-bit selector picks the code of the literal classes
// (positions in a recency list); runs of literals alternate with copies whose codes widen as the
// output grows. Distances reach 10,816 bytes.
#include <array>
#include <span>
#include <string_view>

#include "codec/bit_reader.h"
#include "codec/output_window.h"
#include "codec/recency_list.h"
#include "codec/stream_decoders.h"

namespace lha {
namespace {

constexpr std::size_t kWindow = 16384;
// A full run of literals (216) and the copy that may follow it (244) can start just before the
// end of a chunk.
constexpr std::size_t kMaxCommand = 512;
constexpr unsigned kFullRun = 216;

// The code words of the six literal classes (a..f) for each selector, "" where a class cannot
// be coded. Selector 17 has two words for d and e; selector 31 codes every literal as class a
// with no bits.
struct ClassCodes {
    std::string_view words[6];
    std::string_view second[6] = {};
};
constexpr std::array<ClassCodes, 32> kSelectors{{
    {{"0000", "0001", "001", "01", "10", "11"}},
    {{"000", "001", "010", "10", "11", "011"}},
    {{"000", "001", "01", "10", "110", "111"}},
    {{"00", "010", "011", "10", "110", "111"}},
    {{"00", "010", "10", "011", "110", "111"}},
    {{"00", "010", "10", "11", "0110", "0111"}},
    {{"00", "01", "100", "101", "110", "111"}},
    {{"00", "01", "100", "11", "1010", "1011"}},
    {{"00", "01", "10", "110", "1110", "1111"}},
    {{"0", "1000", "101", "110", "111", "1001"}},
    {{"0", "1000", "101", "11", "10010", "10011"}},
    {{"0", "1000", "1001", "101", "110", "111"}},
    {{"0", "100", "1010", "110", "111", "1011"}},
    {{"0", "100", "101", "110", "1110", "1111"}},
    {{"0", "100", "11", "1010", "10110", "10111"}},
    {{"0", "10", "1100", "1101", "1110", "1111"}},
    {{"0", "10", "110", "1110", "11110", "11111"}},
    {{"", "", "01", "000", "001", ""}, {"", "", "", "10", "11", ""}},
    {{"00", "010", "10", "11", "011", ""}},
    {{"00", "01", "10", "110", "111", ""}},
    {{"0", "1000", "101", "11", "1001", ""}},
    {{"0", "100", "101", "110", "111", ""}},
    {{"0", "100", "11", "1010", "1011", ""}},
    {{"0", "10", "110", "1110", "1111", ""}},
    {{"000", "001", "01", "1", "", ""}},
    {{"00", "010", "1", "011", "", ""}},
    {{"00", "01", "10", "11", "", ""}},
    {{"0", "100", "11", "101", "", ""}},
    {{"0", "10", "110", "111", "", ""}},
    {{"0", "10", "11", "", "", ""}},
    {{"0", "1", "", "", "", ""}},
    {{"", "", "", "", "", ""}},
}};

struct LiteralClass {
    std::uint8_t base;
    std::uint8_t bits;
};
constexpr std::array<LiteralClass, 6> kClasses{
    {{0, 4}, {16, 4}, {32, 5}, {64, 6}, {128, 6}, {192, 6}}};

constexpr unsigned kCodeBits = 5;  // the longest class code word
constexpr std::uint8_t kNoClass = 0xFF;

class Pm1Decoder {
  public:
    explicit Pm1Decoder(ByteInput& packed) : in_(packed) {}
    Status run(std::uint64_t originalSize, OutputSink& sink);

  private:
    void buildClassCode(unsigned selector);
    unsigned runLength();
    // Reads one copy made when `produced` bytes exist; 0 length means corrupt.
    Status readCopy(std::uint64_t produced, std::size_t& length, std::size_t& distance);

    BitReader in_;
    // Entries: class << 4 | code length, indexed by the next 5 bits; kNoClass where none fits.
    std::array<std::uint8_t, 1u << kCodeBits> classOf_{};
    bool classless_ = false;  // selector 31
};

void Pm1Decoder::buildClassCode(unsigned selector) {
    classOf_.fill(kNoClass);
    classless_ = selector == 31;
    auto place = [&](std::string_view word, unsigned cls) {
        if (word.empty()) return;
        unsigned value = 0;
        for (char bit : word) value = value << 1 | static_cast<unsigned>(bit - '0');
        const unsigned spread = kCodeBits - static_cast<unsigned>(word.size());
        for (unsigned k = 0; k < (1u << spread); ++k)
            classOf_[(value << spread) | k] = static_cast<std::uint8_t>(cls << 4 | word.size());
    };
    for (unsigned cls = 0; cls < 6; ++cls) {
        place(kSelectors[selector].words[cls], cls);
        place(kSelectors[selector].second[cls], cls);
    }
}

unsigned Pm1Decoder::runLength() {
    unsigned x = in_.take(2);
    if (x < 3) return x + 1;
    x = in_.take(3);
    if (x < 7) return x + 4;
    x = in_.take(4);
    if (x < 14) return x + 11;
    return x == 14 ? in_.take(6) + 25 : in_.take(7) + 89;
}

Status Pm1Decoder::readCopy(std::uint64_t produced, std::size_t& length, std::size_t& distance) {
    const std::uint64_t at = produced;
    unsigned kind;
    if (in_.take(1) == 0) {
        if (at >= 576 && in_.take(1) == 1)
            kind = 4;
        else
            kind = at >= 64 ? in_.take(1) : 0;
    } else {
        if (at >= 64 && in_.take(1) == 0)
            kind = 3;
        else if (at >= 2624 && in_.take(1) == 0)
            kind = 5;
        else
            kind = 2;
    }

    if (kind < 2) {
        length = 2;
    } else {
        unsigned x = in_.take(2);
        if (x < 3) {
            length = x + 3;
        } else {
            x = in_.take(3);
            if (x < 5)
                length = x + 6;
            else if (x == 5)
                length = in_.take(2) + 11;
            else if (x == 6)
                length = in_.take(3) + 15;
            else {
                x = in_.take(6);
                if (x < 62)
                    length = x + 23;
                else if (x == 62)
                    length = in_.take(5) + 85;
                else
                    length = in_.take(7) + 117;
            }
        }
    }

    // The distance field is only as wide as the output so far can use.
    std::size_t base = 0;
    unsigned bits = 6;
    switch (kind) {
        case 1:
            base = 64;
            bits = 8;
            break;
        case 3:
            base = 64;
            bits = at < 320 ? 8 : 9;
            break;
        case 4:
            base = 576;
            bits = at < 832 ? 8 : at < 1088 ? 9 : at < 1600 ? 10 : 11;
            break;
        case 5:
            base = 2624;
            bits = at < 2880   ? 8
                   : at < 3136 ? 9
                   : at < 3648 ? 10
                   : at < 4672 ? 11
                   : at < 6720 ? 12
                               : 13;
            break;
        default:
            break;
    }
    const std::size_t offset = base + in_.take(bits);
    // A copy from before the start of the output is corrupt.
    if (offset >= at) return Error::BadData;
    distance = offset + 1;
    return {};
}

Status Pm1Decoder::run(std::uint64_t originalSize, OutputSink& sink) {
    buildClassCode(in_.read(5));
    RecencyList recent;
    OutputWindow out(kWindow, originalSize, 0x20, kMaxCommand);
    while (!out.finished()) {
        const OutputWindow::Segment seg = out.segment();
        std::uint8_t* p = seg.cur;
        // The last copy may run past the declared size: it is cut there.
        std::uint8_t* const stop = seg.limit;
        auto copy = [&]() -> Status {
            in_.refill();  // kind 3 + length 18 + distance 13 bits
            std::size_t length = 0, distance = 0;
            if (Status st = readCopy(out.produced(p), length, distance); !st)
                return in_.pastEnd() ? Status{Error::Truncated} : st;
            length = std::min(length, static_cast<std::size_t>(stop - p));
            for (std::size_t k = 0; k < length; ++k, ++p) {
                *p = p[-static_cast<std::ptrdiff_t>(distance)];
                recent.touch(*p);
            }
            return {};
        };
        while (p < seg.end) {
            in_.refill();
            if (in_.take(1) == 0) {
                if (Status st = copy(); !st) return st;
            } else {
                const unsigned run = runLength();
                for (unsigned k = 0; k < run && p < stop; ++k) {
                    in_.refill();  // class code 5 + 6 bits
                    unsigned cls = 0;
                    if (!classless_) {
                        const std::uint8_t e = classOf_[in_.peek(kCodeBits)];
                        if (e == kNoClass) return in_.pastEnd() ? Error::Truncated : Error::BadData;
                        in_.skip(e & 0x0Fu);
                        cls = e >> 4;
                    }
                    *p++ = recent.take(kClasses[cls].base + in_.take(kClasses[cls].bits));
                }
                // A run that ends exactly at the end of the data has no copy after it.
                if (run < kFullRun && p < stop)
                    if (Status st = copy(); !st) return st;
            }
            if (in_.farPastEnd()) return Error::Truncated;
        }
        if (in_.overrun()) return Error::Truncated;
        if (Status st = out.commit(p, sink); !st) return st;
    }
    return {};
}

}  // namespace

Status decodePm1(ByteInput& packed, std::uint64_t originalSize, OutputSink& sink) {
    Pm1Decoder decoder(packed);
    return decoder.run(originalSize, sink);
}

}  // namespace lha
