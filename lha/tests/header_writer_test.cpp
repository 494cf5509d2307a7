// Level-2 headers as we write them, read back by our reader, plus the size rules old readers need.
#include "header/header_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "common/crc16.h"

namespace {

using lha::Method;
using lha::NewHeader;

// Checks buildLevel2Header from two sides: the raw bytes at their fixed offsets, and what
// ArchiveReader makes of them once data and an end marker are appended. A NewHeader supplies path,
// method, sizes, CRC, time and mode. Other tests sweep the name length for the padding rule, cross
// the 32-bit size limit and list the paths that must be refused. Offsets passed to le16 must leave
// two bytes to read, as it does no bounds check.
std::size_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::size_t>(b[at]) | (static_cast<std::size_t>(b[at + 1]) << 8);
}

// Header, data and the single zero byte that ends an archive. If the header cannot be built, the
// failure is recorded and an archive without a header comes back.
std::vector<std::uint8_t> archiveOf(const NewHeader& h, const std::vector<std::uint8_t>& data) {
    auto header = lha::buildLevel2Header(h);
    EXPECT_TRUE(header.ok());
    std::vector<std::uint8_t> out = header.ok() ? *header : std::vector<std::uint8_t>{};
    out.insert(out.end(), data.begin(), data.end());
    out.push_back(0);
    return out;
}

TEST(HeaderWriter, FieldsReadBackAndHeaderCrcHolds) {
    struct Case {
        std::string path;
        Method method;
        std::string expectPath;
    };
    const std::string japanese = "\x82\xCD\x82\xB6\x82\xDF\x82\xC9.txt";  // はじめに.txt
    // The second byte equals a backslash. The writer must not split the name there, with or
    // without a folder in front.
    const std::string table = "\x95\x5C.txt";                             // 表.txt: 0x5C trail
    // The 300-character name pushes the header past 255 bytes, so both bytes of the size field
    // matter. The last path has no trailing slash, and the method alone marks it as a folder.
    const Case cases[] = {
        {"README.TXT", Method::Lh0, "README.TXT"},
        {"docs/sub/history.txt", Method::Lh0, "docs/sub/history.txt"},
        {japanese, Method::Lh0, japanese},
        {"dir/" + table, Method::Lh0, "dir/" + table},
        {std::string(300, 'n') + ".txt", Method::Lh0, std::string(300, 'n') + ".txt"},
        {"docs/sub", Method::Lhd, "docs/sub"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        NewHeader h;
        h.method = c.method;
        h.path = c.path;
        h.mtime = 1700000000;
        // Octal file type plus permissions: 040000 is a directory, 0100000 a regular file.
        h.unixMode = c.method == Method::Lhd ? 040755 : 0100640;
        std::vector<std::uint8_t> data;
        if (c.method != Method::Lhd) {
            data = {'a', 'b', 'c'};
            // The method is a stored one, so both sizes are the length of the data.
            h.packedSize = h.originalSize = data.size();
            h.crc = lha::crc16(data);
        }
        auto bytes = archiveOf(h, data);
        // In a level 2 header byte 19 is fixed at 0x20, byte 20 is the level and byte 23 the OS
        // id.
        ASSERT_EQ(bytes[19], 0x20);
        ASSERT_EQ(bytes[20], 2);
        ASSERT_EQ(bytes[23], 'U');
        std::size_t total = le16(bytes, 0);
        // Header CRC: over every header byte with the CRC field itself zero.
        std::vector<std::uint8_t> zeroed(bytes.begin(), bytes.begin() + static_cast<long>(total));
        // The first extended header starts at 26 with its type byte, which puts the CRC at 27. The
        // value has to be taken out before the next line clears it.
        auto stored = static_cast<std::uint16_t>(le16(zeroed, 27));
        zeroed[27] = zeroed[28] = 0;
        EXPECT_EQ(lha::crc16(zeroed), stored);

        auto reader = lha::ArchiveReader::fromBytes(bytes);
        ASSERT_TRUE(reader.ok());
        ASSERT_TRUE(reader->walkStatus().ok());
        ASSERT_EQ(reader->entries().size(), 1u);
        const auto& e = reader->entries()[0];
        std::string path = e.path;
        // A trailing slash on a folder's path is accepted but not required.
        if (!path.empty() && path.back() == '/') path.pop_back();
        EXPECT_EQ(path, c.expectPath);
        EXPECT_EQ(e.method, c.method);
        EXPECT_EQ(e.isDirectory, c.method == Method::Lhd);
        EXPECT_EQ(e.originalSize, data.size());
        EXPECT_EQ(e.crc, h.crc);
        EXPECT_EQ(e.mtime, 1700000000);
        ASSERT_TRUE(e.unixMode.has_value());
        EXPECT_EQ(*e.unixMode, h.unixMode);
        EXPECT_EQ(e.dataOffset, total);
        // Only what readers use: no 0x54 (the base header has the Unix time), no owners.
        std::vector<int> types;
        // Each header's size stands just before it, and its last two bytes are the size of the
        // next one. Jumping from one size field by its value therefore lands on the next size
        // field; the type is the byte after the field, and a size of zero ends the chain.
        for (std::size_t at = 24; le16(bytes, at) != 0; at += le16(bytes, at))
            types.push_back(bytes[at + 2]);
        std::vector<int> expected = {0x00, 0x01, 0x02, 0x46, 0x50};
        // Index 2 is the directory header 0x02, which a file without a folder does not have. A
        // folder entry keeps it because its path is stored there.
        if (c.method != Method::Lhd && c.path.find('/') == std::string::npos)
            expected.erase(expected.begin() + 2);
        EXPECT_EQ(types, expected);
    }
}

TEST(HeaderWriter, TotalSizeNeverHasAZeroLowByte) {
    // Every name length around the multiples of 256 (with and without a folder).
    for (std::size_t length = 1; length < 800; ++length) {
        // A folder adds a directory header, so the same totals are reached at other name lengths.
        for (bool folder : {false, true}) {
            SCOPED_TRACE(length);
            NewHeader h;
            h.path = (folder ? "d/" : "") + std::string(length, 'x');
            auto header = lha::buildLevel2Header(h);
            ASSERT_TRUE(header.ok());
            std::size_t total = le16(*header, 0);
            EXPECT_EQ(total, header->size());
            // A reader that looks at just the first byte would take a zero there for the end of
            // the archive.
            EXPECT_NE(total % 256, 0u);
            // Padding a total of 256 gives 257, so padded headers leave remainder 1. Those are
            // read back to show that the extra byte does not disturb the path.
            if (total % 256 == 1) {
                auto bytes = archiveOf(h, {});
                auto reader = lha::ArchiveReader::fromBytes(bytes);
                ASSERT_TRUE(reader.ok());
                EXPECT_TRUE(reader->walkStatus().ok());
                ASSERT_EQ(reader->entries().size(), 1u);
                EXPECT_EQ(reader->entries()[0].path, h.path);
            }
        }
    }
}

TEST(HeaderWriter, LargeSizesGoIntoTheSizeHeader) {
    NewHeader h;
    h.path = "big.bin";
    h.method = Method::Lh5;
    // 5 GiB is 5368709120 and does not fit in 32 bits. The packed size, 3221225472, would fit, but
    // the size header carries both.
    h.originalSize = 5ull << 30;
    h.packedSize = 3ull << 30;
    auto header = lha::buildLevel2Header(h);
    ASSERT_TRUE(header.ok());
    auto reader = lha::ArchiveReader::fromBytes(*header);
    // The data is missing, so the walk stops, but the header itself must carry the sizes.
    if (reader.ok() && !reader->entries().empty()) {
        EXPECT_EQ(reader->entries()[0].originalSize, 5ull << 30);
        EXPECT_EQ(reader->entries()[0].packedSize, 3ull << 30);
    }
    // The same path with small sizes is shorter by exactly the 0x42 header (16 + 3 bytes).
    h.originalSize = h.packedSize = 10;
    auto smallHeader = lha::buildLevel2Header(h);
    ASSERT_TRUE(smallHeader.ok());
    EXPECT_EQ(header->size(), smallHeader->size() + 19);
}

TEST(HeaderWriter, RefusesNamesThatCannotBeStored) {
    // NUL and 0xFF are refused because they would not read back: the reader ends a name at NUL and
    // takes 0xFF for a folder separator. The explicit length 3 keeps the NUL inside the string.
    const std::string refused[] = {"",
                                   "/etc/passwd",
                                   "a//b",
                                   "a/../b",
                                   "./a",
                                   "..",
                                   std::string("a\0b", 3),
                                   "a\xFF"
                                   "b"};
    for (const auto& path : refused) {
        SCOPED_TRACE(path);
        NewHeader h;
        h.path = path;
        auto header = lha::buildLevel2Header(h);
        ASSERT_FALSE(header.ok());
        EXPECT_EQ(header.error(), lha::Error::UnsafeName);
    }
    NewHeader tooLong;
    // Level 2 sizes are 16 bits wide, so 70000 bytes cannot fit below 65536. The name itself is
    // harmless, hence a different error.
    tooLong.path = std::string(70000, 'y');
    auto header = lha::buildLevel2Header(tooLong);
    ASSERT_FALSE(header.ok());
    EXPECT_EQ(header.error(), lha::Error::LimitExceeded);
}

}  // namespace
