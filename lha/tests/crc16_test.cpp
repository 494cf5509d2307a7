// CRC-16/ARC against its check value and against a bytewise reference over odd lengths.
#include "common/crc16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace {

std::uint16_t referenceCrc(const std::vector<std::uint8_t>& data) {
    unsigned crc = 0;
    for (auto b : data) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = (crc & 1) ? (crc >> 1) ^ 0xA001u : crc >> 1;
    }
    return static_cast<std::uint16_t>(crc);
}

TEST(Crc16, CheckValue) {
    std::string_view text = "123456789";
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    EXPECT_EQ(lha::crc16(bytes), 0xBB3D);
    EXPECT_EQ(lha::crc16({}), 0);
}

TEST(Crc16, MatchesBytewiseReferenceAndChains) {
    std::vector<std::uint8_t> data;
    std::uint32_t x = 12345;
    for (std::size_t len = 0; len < 300; ++len) {
        SCOPED_TRACE(len);
        EXPECT_EQ(lha::crc16(data), referenceCrc(data));
        std::span<const std::uint8_t> all(data);
        auto split = len / 3;
        EXPECT_EQ(lha::crc16(all.subspan(split), lha::crc16(all.first(split))), referenceCrc(data));
        x = x * 1103515245u + 12345u;
        data.push_back(static_cast<std::uint8_t>(x >> 16));
    }
}

}  // namespace
