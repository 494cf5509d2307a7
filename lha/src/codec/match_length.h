// Length of the common prefix of two positions of one buffer, eight bytes at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace lha {

// Bytes equal at `a` and `b`, at most `limit`; both ranges lie inside the caller's buffer.
inline unsigned matchLength(const std::uint8_t* a, const std::uint8_t* b, unsigned limit) {
    unsigned len = 0;
    while (len + 8 <= limit) {
        std::uint64_t x;
        std::uint64_t y;
        std::memcpy(&x, a + len, 8);
        std::memcpy(&y, b + len, 8);
        const std::uint64_t diff = x ^ y;
        if (diff != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                return len + static_cast<unsigned>(std::countr_zero(diff)) / 8;
            } else {
                return len + static_cast<unsigned>(std::countl_zero(diff)) / 8;
            }
        }
        len += 8;
    }
    while (len < limit && a[len] == b[len]) ++len;
    return len;
}

// Hash of the three bytes at `p` into `bits` bits.
inline std::uint32_t hash3(const std::uint8_t* p, unsigned bits) {
    const std::uint32_t v =
        std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16);
    return (v * 2654435761u) >> (32 - bits);
}

// Hash of the four bytes at `p` into `bits` bits.
inline std::uint32_t hash4(const std::uint8_t* p, unsigned bits) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return (v * 2654435761u) >> (32 - bits);
}

}  // namespace lha
