// Words of the bit streams in memory: their first byte holds the most significant bits.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace lha {

inline std::uint64_t loadBigEndian64(const std::uint8_t* from) {
    std::uint64_t v;
    std::memcpy(&v, from, 8);
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    return v;
}

inline void storeBigEndian64(std::uint8_t* to, std::uint64_t v) {
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap64(v);
    std::memcpy(to, &v, 8);
}

inline void storeBigEndian32(std::uint8_t* to, std::uint32_t v) {
    if constexpr (std::endian::native == std::endian::little) v = __builtin_bswap32(v);
    std::memcpy(to, &v, 4);
}

}  // namespace lha
