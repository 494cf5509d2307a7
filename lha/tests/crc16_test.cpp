// CRC-16/ARC against its check value and against a bytewise reference over odd lengths.
#include "common/crc16.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace {

// Works one bit at a time: each byte is xored into the low end and shifted out to the right, with
// 0xA001 xored in whenever a 1 falls off. The register is a plain unsigned, but a start value
// within 16 bits keeps it there, so the closing cast loses nothing. The single byte 0x01 from 0
// goes 0xA001, 0xF001, 0xD801 and on to 0xC0C1.
std::uint16_t referenceCrc(std::span<const std::uint8_t> data, unsigned crc = 0) {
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
        // At length 100 the first call covers 33 bytes and its result seeds the call over the
        // other 67. Lengths 0 to 2 give split 0, so an empty first piece must hand on 0 unchanged.
        auto split = len / 3;
        EXPECT_EQ(lha::crc16(all.subspan(split), lha::crc16(all.first(split))), referenceCrc(data));
        x = x * 1103515245u + 12345u;
        // Growing the buffer after the checks keeps its size equal to len, so the first round
        // tests empty input. The byte comes from bits 16 to 23 because the low bits of such a
        // generator repeat after short periods.
        data.push_back(static_cast<std::uint8_t>(x >> 16));
    }
}

// The folding path takes 64 bytes a step and 16 at the end: every length around those steps,
// every start alignment and running values other than 0 must give the bytewise result.
TEST(Crc16, LongInputsAtEveryAlignmentAndRunningValue) {
    // Must hold the furthest piece: start 15 plus length 69983 ends at 69998. Raise this size
    // before adding longer cases, since subspan does no bounds check.
    std::vector<std::uint8_t> data(70000);
    std::uint32_t x = 987654321;
    for (auto& b : data) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 16);
    }
    std::span<const std::uint8_t> all(data);
    for (std::size_t len : {63u, 64u, 65u, 79u, 80u, 127u, 128u, 129u, 191u, 255u, 256u, 1000u,
                            4097u, 65536u, 69983u}) {
        for (std::size_t start : {0u, 1u, 7u, 15u}) {
            for (unsigned initial : {0u, 1u, 0xFFFFu, 0x8005u}) {
                SCOPED_TRACE(testing::Message() << len << " from " << start << " crc " << initial);
                auto piece = all.subspan(start, len);
                EXPECT_EQ(lha::crc16(piece, static_cast<std::uint16_t>(initial)),
                          referenceCrc(piece, initial));
            }
        }
    }
    std::vector<std::uint8_t> ones(5000, 0xFF);
    EXPECT_EQ(lha::crc16(ones), referenceCrc(ones));
}

TEST(Crc16, CombinesPiecesCheckedApart) {
    std::vector<std::uint8_t> data(300000);
    std::uint32_t x = 5;
    for (auto& b : data) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 16);
    std::span<const std::uint8_t> all(data);
    for (std::size_t split : {0u, 1u, 2u, 17u, 100000u, 299999u, 300000u}) {
        SCOPED_TRACE(split);
        // Both pieces are summed from 0, so the combine step needs the second one's length to
        // carry the first CRC past it. Splits 0 and 300000 make one side empty.
        const auto a = all.first(split), b = all.subspan(split);
        EXPECT_EQ(lha::crc16Combine(lha::crc16(a), lha::crc16(b), b.size()), lha::crc16(all));
    }
}

}  // namespace
