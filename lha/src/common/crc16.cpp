// CRC-16 over every byte written or extracted, so it must not be the bottleneck beside the
// decoders: carry-less multiplication folds 64 bytes a step where the processor has it (x86-64
// with PCLMULQDQ), slicing-by-8 tables do the rest and serve every other processor.
#include "common/crc16.h"

#include <array>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define LHA_CRC16_CLMUL 1
#endif

namespace lha {
namespace {

using Tables = std::array<std::array<std::uint16_t, 256>, 8>;

constexpr Tables makeTables() {
    Tables t{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xA001u : c >> 1;
        t[0][i] = static_cast<std::uint16_t>(c);
    }
    for (unsigned i = 0; i < 256; ++i)
        for (unsigned s = 1; s < 8; ++s)
            t[s][i] = static_cast<std::uint16_t>((t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF]);
    return t;
}

constexpr Tables kTables = makeTables();

unsigned crcTables(const std::uint8_t* p, std::size_t n, unsigned c) noexcept {
    while (n >= 8) {
        c ^= static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8;
        c = kTables[7][c & 0xFF] ^ kTables[6][c >> 8] ^ kTables[5][p[2]] ^ kTables[4][p[3]] ^
            kTables[3][p[4]] ^ kTables[2][p[5]] ^ kTables[1][p[6]] ^ kTables[0][p[7]];
        p += 8;
        n -= 8;
    }
    while (n--) c = (c >> 8) ^ kTables[0][(c ^ *p++) & 0xFF];
    return c;
}

#ifdef LHA_CRC16_CLMUL

// The message as a polynomial over GF(2), first bit highest; its CRC is M(x)·x^16 mod P(x),
// P = x^16 + x^15 + x^2 + 1. A 16-byte register holds a 128-bit piece bit-reversed (bit i is
// the coefficient of x^(127-i)). Folding replaces a piece X that has d more bits behind it by
// a shorter one congruent to X·x^d mod P, so the CRC of what is left is unchanged: with X =
// H·x^64 + L, that is H·(x^(d+64) mod P) + L·(x^d mod P). A carry-less product of two
// reversed 64-bit values comes out shifted by one bit, so the constants carry x^-1.

// x^n mod P, as 16 coefficient bits (bit k = x^k).
constexpr std::uint32_t xPowMod(unsigned n) {
    std::uint32_t r = 1;
    for (unsigned i = 0; i < n; ++i) {
        r <<= 1;
        if (r & 0x10000u) r ^= 0x18005u;
    }
    return r;
}

// A polynomial of degree below 64 as the reversed 64-bit lane (bit j = x^(63-j)).
constexpr std::uint64_t reversed64(std::uint32_t poly) {
    std::uint64_t out = 0;
    for (unsigned k = 0; k < 16; ++k)
        if (poly >> k & 1u) out |= std::uint64_t{1} << (63 - k);
    return out;
}

// {constant for H, constant for L} of a fold over d bits.
struct FoldConstants {
    std::uint64_t high, low;
};
constexpr FoldConstants foldBy(unsigned d) {
    return {reversed64(xPowMod(d + 63)), reversed64(xPowMod(d - 1))};
}

constexpr FoldConstants kFold512 = foldBy(512);
constexpr FoldConstants kFold128 = foldBy(128);

__attribute__((target("pclmul,sse2"))) inline __m128i fold(__m128i x, __m128i k, __m128i next) {
    const __m128i h = _mm_clmulepi64_si128(x, k, 0x00);  // low lane holds H (reversed)
    const __m128i l = _mm_clmulepi64_si128(x, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(h, l), next);
}

// At least 64 bytes.
__attribute__((target("pclmul,sse2"))) unsigned crcClmul(const std::uint8_t* p, std::size_t n,
                                                         unsigned c) noexcept {
    auto load = [](const std::uint8_t* at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    };
    // A running CRC is the same as that value added to the first two bytes.
    __m128i x0 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(c)));
    __m128i x1 = load(p + 16), x2 = load(p + 32), x3 = load(p + 48);
    p += 64;
    n -= 64;
    const __m128i k512 =
        _mm_set_epi64x(static_cast<long long>(kFold512.low), static_cast<long long>(kFold512.high));
    while (n >= 64) {
        x0 = fold(x0, k512, load(p));
        x1 = fold(x1, k512, load(p + 16));
        x2 = fold(x2, k512, load(p + 32));
        x3 = fold(x3, k512, load(p + 48));
        p += 64;
        n -= 64;
    }
    const __m128i k128 =
        _mm_set_epi64x(static_cast<long long>(kFold128.low), static_cast<long long>(kFold128.high));
    x1 = fold(x0, k128, x1);
    x2 = fold(x1, k128, x2);
    x3 = fold(x2, k128, x3);
    while (n >= 16) {
        x3 = fold(x3, k128, load(p));
        p += 16;
        n -= 16;
    }
    alignas(16) std::uint8_t last[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(last), x3);
    return crcTables(p, n, crcTables(last, 16, 0));
}

bool haveClmul() noexcept {
    static const bool have = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    return have;
}

#endif

// A linear map of the 16-bit register, as the images of its 16 bits.
using Matrix = std::array<std::uint16_t, 16>;

std::uint16_t apply(const Matrix& m, unsigned v) noexcept {
    unsigned out = 0;
    for (unsigned j = 0; v != 0; ++j, v >>= 1)
        if (v & 1u) out ^= m[j];
    return static_cast<std::uint16_t>(out);
}

Matrix square(const Matrix& m) noexcept {
    Matrix out{};
    for (unsigned j = 0; j < 16; ++j) out[j] = apply(m, m[j]);
    return out;
}

}  // namespace

std::uint16_t crc16Combine(std::uint16_t crcA, std::uint16_t crcB, std::uint64_t lengthB) noexcept {
    // With no final xor, the CRC of A·B is crc(B) plus A's register run over |B| zero bytes;
    // that run is a linear map, raised to the power |B| by squaring.
    Matrix step{};  // one zero byte
    for (unsigned j = 0; j < 16; ++j) {
        const unsigned c = 1u << j;
        step[j] = static_cast<std::uint16_t>((c >> 8) ^ kTables[0][c & 0xFF]);
    }
    unsigned a = crcA;
    for (; lengthB != 0; lengthB >>= 1, step = square(step))
        if (lengthB & 1u) a = apply(step, a);
    return static_cast<std::uint16_t>(a ^ crcB);
}

std::uint16_t crc16(std::span<const std::uint8_t> data, std::uint16_t crc) noexcept {
#ifdef LHA_CRC16_CLMUL
    if (data.size() >= 64 && haveClmul())
        return static_cast<std::uint16_t>(crcClmul(data.data(), data.size(), crc));
#endif
    return static_cast<std::uint16_t>(crcTables(data.data(), data.size(), crc));
}

}  // namespace lha
