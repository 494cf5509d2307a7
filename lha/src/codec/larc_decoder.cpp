// -lzs- and -lz5- (LArc): LZSS whose matches name an absolute position in the ring rather than
// a distance. The ring maps onto the linear output window, so a position becomes the distance
// (r - pos - 1) mod N + 1 back from the ring position r of the next byte.
#include <array>

#include "codec/bit_reader.h"
#include "codec/output_window.h"
#include "codec/stream_decoders.h"

namespace lha {
namespace {

// Lays out the ring's initial contents so that ring position `start` is the byte just after the
// window: the linear window holds ring[(start + k) mod N] for k = 0..N-1.
template <std::size_t N>
void placeRing(OutputWindow& out, const std::array<std::uint8_t, N>& ring, std::size_t start) {
    std::uint8_t* w = out.initialWindow();
    for (std::size_t k = 0; k < N; ++k) w[k] = ring[(start + k) % N];
}

std::size_t ringDistance(std::size_t r, std::size_t pos, std::size_t mask) {
    return ((r - pos - 1) & mask) + 1;
}

// Copies one match byte by byte: LArc matches are at most 18 bytes and may overlap themselves.
void copyShort(std::uint8_t* p, std::size_t dist, std::size_t len) {
    const std::uint8_t* src = p - dist;  // not p[k - dist]: k - dist wraps around as size_t
    for (std::size_t k = 0; k < len; ++k) p[k] = src[k];
}

}  // namespace

Status decodeLzs(ByteInput& packed, std::uint64_t originalSize, OutputSink& sink) {
    constexpr std::size_t kN = 2048;
    constexpr std::size_t kStart = kN - 17;
    BitReader in(packed);
    OutputWindow out(kN, originalSize, 0x20);
    std::size_t r = kStart;
    while (!out.finished()) {
        const OutputWindow::Segment seg = out.segment();
        std::uint8_t* p = seg.cur;
        while (p < seg.end) {
            in.refill();
            if (in.take(1) == 1) {
                *p++ = static_cast<std::uint8_t>(in.take(8));
                ++r;
                continue;
            }
            const std::size_t pos = in.take(11);
            const std::size_t len = in.take(4) + 2;
            if (len > static_cast<std::size_t>(seg.limit - p))
                return in.overrun() ? Error::Truncated : Error::BadData;
            copyShort(p, ringDistance(r, pos, kN - 1), len);
            p += len;
            r += len;
            if (in.farPastEnd()) return Error::Truncated;
        }
        if (in.overrun()) return Error::Truncated;
        if (Status st = out.commit(p, sink); !st) return st;
    }
    return {};
}

Status decodeLz5(ByteInput& packed, std::uint64_t originalSize, OutputSink& sink) {
    constexpr std::size_t kN = 4096;
    constexpr std::size_t kStart = kN - 18;
    static const std::array<std::uint8_t, kN> kRing = [] {
        std::array<std::uint8_t, kN> ring{};
        std::size_t i = 0;
        for (unsigned v = 0; v < 256; ++v)
            for (int k = 0; k < 13; ++k) ring[i++] = static_cast<std::uint8_t>(v);
        for (unsigned v = 0; v < 256; ++v) ring[i++] = static_cast<std::uint8_t>(v);
        for (unsigned v = 0; v < 256; ++v) ring[i++] = static_cast<std::uint8_t>(255 - v);
        for (int k = 0; k < 128; ++k) ring[i++] = 0;
        for (int k = 0; k < 110; ++k) ring[i++] = 0x20;
        // The last 18 bytes stay zero: they are the first to be overwritten.
        return ring;
    }();

    OutputWindow out(kN, originalSize);
    placeRing(out, kRing, kStart);
    // The stream's bytes one at a time, across the pieces it comes in.
    std::span<const std::uint8_t> piece = packed.next();
    const std::uint8_t* in = piece.data();
    const std::uint8_t* inEnd = in + piece.size();
    const auto take = [&](std::uint8_t& byte) {
        if (in == inEnd) {
            piece = packed.next();
            in = piece.data();
            inEnd = in + piece.size();
            if (in == inEnd) return false;
        }
        byte = *in++;
        return true;
    };
    std::size_t r = kStart;
    unsigned flags = 0;  // bit 8 marks how many items are left in the current flag byte
    while (!out.finished()) {
        const OutputWindow::Segment seg = out.segment();
        std::uint8_t* p = seg.cur;
        while (p < seg.end) {
            std::uint8_t b0, b1;
            if (flags <= 1) {
                if (!take(b0)) return Error::Truncated;
                flags = 0x100u | b0;
            }
            const bool literal = flags & 1;
            flags >>= 1;
            if (literal) {
                if (!take(*p)) return Error::Truncated;
                ++p;
                ++r;
                continue;
            }
            if (!take(b0) || !take(b1)) return Error::Truncated;
            const std::size_t pos = b0 | (std::size_t{b1} & 0xF0) << 4;
            const std::size_t len = (b1 & 0x0Fu) + 3;
            if (len > static_cast<std::size_t>(seg.limit - p)) return Error::BadData;
            copyShort(p, ringDistance(r, pos, kN - 1), len);
            p += len;
            r += len;
        }
        if (Status st = out.commit(p, sink); !st) return st;
    }
    return {};
}

}  // namespace lha
