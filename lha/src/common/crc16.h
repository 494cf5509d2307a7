// CRC-16/ARC (poly 0x8005 reflected, init 0): the checksum of entry data and of headers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace lha {

// Continues `crc` over `data`; start with 0. crc16("123456789") == 0xBB3D.
std::uint16_t crc16(std::span<const std::uint8_t> data, std::uint16_t crc = 0) noexcept;

// The CRC of A followed by B, from crc16(A), crc16(B) and B's length: pieces checked on
// different threads are joined without reading them again.
std::uint16_t crc16Combine(std::uint16_t crcA, std::uint16_t crcB, std::uint64_t lengthB) noexcept;

}  // namespace lha
