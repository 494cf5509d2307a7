// Little-endian field reads from a span whose bounds the caller has already checked.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

namespace lha {

// The bytes 34 12 give 0x1234. The bounds check is an assert, so it is gone when NDEBUG is
// defined.
inline std::uint16_t readU16(std::span<const std::uint8_t> bytes, std::size_t at) {
    assert(at + 2 <= bytes.size());
    return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Each byte is widened before its shift: as a promoted int, one of 0x80 or more would reach the
// sign bit at << 24.
inline std::uint32_t readU32(std::span<const std::uint8_t> bytes, std::size_t at) {
    assert(at + 4 <= bytes.size());
    return static_cast<std::uint32_t>(bytes[at]) |
           (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
           (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
           (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

// The low half comes first.
inline std::uint64_t readU64(std::span<const std::uint8_t> bytes, std::size_t at) {
    assert(at + 8 <= bytes.size());
    return static_cast<std::uint64_t>(readU32(bytes, at)) |
           (static_cast<std::uint64_t>(readU32(bytes, at + 4)) << 32);
}

}  // namespace lha
