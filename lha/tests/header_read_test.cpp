// Header reading: every level's fields, the extended headers, path reconstruction, and the
// checks that refuse broken or lying headers.
#include <gtest/gtest.h>

#include "header/entry_path.h"
#include "header/header_reader.h"
#include "support/archive_builder.h"

namespace lha {
namespace {

using test::ArchiveBuilder;
using test::Bytes;
using test::EntrySpec;
using test::toBytes;

// Tests describe an entry in an EntrySpec, ArchiveBuilder turns it into bytes, and readHeader
// parses those bytes from a given offset. The result has three outcomes: an error, an empty
// optional at the end marker, or an Entry whose end() is the offset to read the next header from.
// The accepting tests go through readOk, while those that expect an error or the end marker look
// at this result directly.
Result<std::optional<Entry>> readFirst(const Bytes& archive) {
    return readHeader(archive, 0);
}

// Returns a value, so it can't use ASSERT. A refused header records a failure and yields a blank
// Entry, which keeps the caller from unwrapping nothing. An end marker also yields the blank Entry
// but records no failure here; only the caller's own field checks show it.
Entry readOk(const Bytes& archive) {
    auto r = readFirst(archive);
    EXPECT_TRUE(r.ok());
    if (!r.ok() || !r->has_value()) return Entry{};
    return **r;
}

// Low byte first, as the header fields are stored: 0x1234 becomes 34 12.
Bytes le16(std::uint16_t v) {
    return {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
}
Bytes le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

TEST(HeaderRead, EveryLevelGivesTheSameEntry) {
    for (int level : {0, 1, 2, 3}) {
        SCOPED_TRACE(level);
        // Level 0 has no extended headers, so its name field carries the whole path. From level 1
        // on, the folders go in a directory header with 0xFF as separator, and both forms must
        // come out as the same path.
        EntrySpec entrySpec =
            test::storedFile(level == 0 ? "dir\\sub\\file.txt" : "file.txt", "hello", level);
        if (level > 0) entrySpec.directory = "dir\xFFsub\xFF";
        // Levels 2 and 3 store Unix seconds, so the value can be compared exactly. Levels 0 and 1
        // store a DOS local time in the same field, which is why mtime is checked only from level
        // 2.
        if (level >= 2) entrySpec.time = 1700000000;
        const Bytes archive = ArchiveBuilder().add(entrySpec).build();
        const Entry e = readOk(archive);
        EXPECT_EQ(e.level, level);
        EXPECT_EQ(e.path, "dir/sub/file.txt");
        EXPECT_EQ(e.fileName(), "file.txt");
        EXPECT_EQ(e.method, Method::Lh0);
        EXPECT_EQ(e.originalSize, 5u);
        EXPECT_EQ(e.packedSize, 5u);
        EXPECT_EQ(e.end(), archive.size() - 1);  // the end marker follows
        // dataOffset and end() enclose exactly the packed bytes, and for a stored file these are
        // the file's contents.
        EXPECT_EQ(Bytes(archive.begin() + static_cast<long>(e.dataOffset),
                        archive.begin() + static_cast<long>(e.end())),
                  toBytes("hello"));
        if (level >= 2) {
            EXPECT_EQ(e.mtime, 1700000000);
        }
    }
}

TEST(HeaderRead, ExtendedHeadersOverrideBaseFields) {
    EntrySpec entrySpec = test::storedFile("a.txt", "xyz", 1);
    entrySpec.osId = 'U';
    // Octal mode of a regular file, rwxr-xr-x. The nullopt leaves the header's size field to the
    // builder; a number there is written in place of the true size.
    entrySpec.extra.push_back({0x50, le16(0100755), std::nullopt});
    // Header 0x51 holds the group before the user. The two ids differ so that a swap would show.
    Bytes ids = le16(1000);  // gid
    Bytes uid = le16(1001);
    ids.insert(ids.end(), uid.begin(), uid.end());
    entrySpec.extra.push_back({0x51, ids, std::nullopt});
    entrySpec.extra.push_back({0x54, le32(1234567890), std::nullopt});
    entrySpec.extra.push_back({0x40, le16(0x21), std::nullopt});
    // A type the reader doesn't know must be stepped over by its size, without losing the entry or
    // the fields already read.
    entrySpec.extra.push_back({0x7E, toBytes("unknown type, skipped"), std::nullopt});
    const Entry e = readOk(ArchiveBuilder().add(entrySpec).build());
    EXPECT_EQ(e.unixMode, 0100755);
    EXPECT_EQ(e.gid, 1000);
    EXPECT_EQ(e.uid, 1001);
    EXPECT_EQ(e.mtime, 1234567890);
    EXPECT_EQ(e.dosAttribute, 0x21);
    EXPECT_EQ(e.osId, 'U');
    EXPECT_EQ(e.packedSize, 3u);  // skip size minus the extended headers
}

TEST(HeaderRead, LargeFileSizesAndFiletime) {
    EntrySpec entrySpec = test::storedFile("big", "abcd", 2);
    // Two 64-bit sizes, packed then original, each written as low word and high word: 4, 0, 4, 0.
    Bytes sizes = le32(4);
    for (auto b : {le32(0), le32(4), le32(0)}) sizes.insert(sizes.end(), b.begin(), b.end());
    entrySpec.extra.push_back({0x42, sizes, std::nullopt});
    entrySpec.packedSizeField = 0xFFFFFFFF;  // 32-bit fields are garbage when 0x42 is present
    entrySpec.originalSizeField = 0xFFFFFFFF;
    // Three 8-byte FILETIMEs. Only the middle one, the modification time at offset 8, is filled,
    // so reading another slot could not give the expected mtime.
    Bytes filetime(24, 0);
    // FILETIME counts 100 ns ticks from 1601. 11644473600 is the number of seconds from then to
    // 1970, and ten million ticks make a second.
    const std::uint64_t ft = (1600000000ull + 11644473600ull) * 10000000ull;
    for (int i = 0; i < 8; ++i)
        filetime[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(ft >> (8 * i));
    entrySpec.extra.push_back({0x41, filetime, std::nullopt});
    const Entry e = readOk(ArchiveBuilder().add(entrySpec).build());
    EXPECT_EQ(e.packedSize, 4u);
    EXPECT_EQ(e.originalSize, 4u);
    EXPECT_EQ(e.mtime, 1600000000);
}

TEST(HeaderRead, Level0UnixAreaGivesModeAndUtcTime) {
    EntrySpec entrySpec = test::storedFile("u.txt", "1", 0);
    // The level-0 Unix area is 12 bytes: 'U', a zero byte, 4 bytes of time, then mode, uid and gid
    // at 2 bytes each. The user comes before the group here, the reverse of header 0x51.
    entrySpec.level0Area = {'U', 0};
    for (auto b : {le32(1111111111), le16(0100640), le16(5), le16(6)})
        entrySpec.level0Area.insert(entrySpec.level0Area.end(), b.begin(), b.end());
    const Entry e = readOk(ArchiveBuilder().add(entrySpec).build());
    EXPECT_EQ(e.osId, 'U');
    EXPECT_EQ(e.mtime, 1111111111);
    EXPECT_EQ(e.unixMode, 0100640);
    EXPECT_EQ(e.uid, 5);
    EXPECT_EQ(e.gid, 6);
}

// What the header decides for the decoders and the list: LHark's stream under -lh7- (level 1
// with a space as OS id, and only that), PMarc's level-0 area (a comment, not an OS id), and
// DOS time stamps that hold no time.
TEST(HeaderRead, MethodVariantsOsIdsAndUndatedEntries) {
    struct Case {
        const char* what;
        EntrySpec entry;
        Method method;
        std::uint8_t osId;
        bool hasTime;
    };
    // The body is empty because only the header is read; the method label never has to match real
    // packed data.
    auto fileEntry = [](int level, const char* method, std::uint8_t osId) {
        EntrySpec s = test::storedFile("f", "", level);
        s.method = method;
        s.osId = osId;
        return s;
    };
    // The OS id passed on is 0, so a nonzero id in the result must have come from the area.
    auto withArea = [&](const char* method, std::string_view area) {
        EntrySpec s = fileEntry(0, method, 0);
        s.level0Area = toBytes(area);
        return s;
    };
    // At level 1 the time is a raw DOS stamp. The high half is the date (year - 1980 in the top 7
    // bits, month in 4, day in 5), the low half the time (hour in 5 bits, minute in 6, seconds / 2
    // in 5).
    auto withTime = [&](std::uint32_t time) {
        EntrySpec s = fileEntry(1, "-lh0-", 'M');
        s.time = time;
        return s;
    };
    Bytes unixArea = {'U', 0};
    for (auto b : {le32(1111111111), le16(0100640), le16(5), le16(6)})
        unixArea.insert(unixArea.end(), b.begin(), b.end());
    // PMarc's area is taken for a comment unless it has the form of a Unix area, so this one must
    // give 'U' where plain text gives 0.
    EntrySpec pmarcUnix = fileEntry(0, "-pm2-", 0);
    pmarcUnix.level0Area = unixArea;
    // The DOS stamp stays zero, which alone would mean no time. The Unix time in the level-0 area
    // must still make the entry dated.
    EntrySpec zeroTimeUnixArea = withTime(0);
    zeroTimeUnixArea.level = 0;
    zeroTimeUnixArea.level0Area = unixArea;
    // Worked stamps: 0x02010403 has the date 0x0201, which is year 1981, month 0, day 1, so it is
    // undated. (1 << 5 | 1) << 16 is month 1, day 1 of 1980 with a zero time half, a valid
    // midnight. Month 13 and hour 24 fit their bit fields but name no real time.
    const std::vector<Case> cases = {
        {"LHark", fileEntry(1, "-lh7-", 0x20), Method::Lhark, 0x20, true},
        {"-lh7- from DOS", fileEntry(1, "-lh7-", 'M'), Method::Lh7, 'M', true},
        {"-lh7- at level 2 with a space", fileEntry(2, "-lh7-", 0x20), Method::Lh7, 0x20, true},
        {"LHark's -lh5-", fileEntry(1, "-lh5-", 0x20), Method::Lh5, 0x20, true},
        {"PMarc comment", withArea("-pm2-", "This is a comment"), Method::Pm2, 0, true},
        {"PMarc with a Unix area", pmarcUnix, Method::Pm2, 'U', true},
        {"others' level-0 area starts with the OS id", withArea("-lh5-", "T...."), Method::Lh5, 'T',
         true},
        {"zero DOS time", withTime(0), Method::Lh0, 'M', false},
        {"month 0", withTime(0x02010403), Method::Lh0, 'M', false},
        {"month 13", withTime((13u << 5 | 1u) << 16), Method::Lh0, 'M', false},
        {"hour 24", withTime((1u << 5 | 1u) << 16 | 24u << 11), Method::Lh0, 'M', false},
        {"1980-01-01 00:00:00", withTime((1u << 5 | 1u) << 16), Method::Lh0, 'M', true},
        {"a Unix time wins", zeroTimeUnixArea, Method::Lh0, 'U', true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Entry e = readOk(ArchiveBuilder().add(c.entry).build());
        EXPECT_EQ(e.method, c.method);
        EXPECT_EQ(e.osId, c.osId);
        EXPECT_EQ(e.hasTime, c.hasTime);
    }
}

TEST(HeaderRead, Level2SizeQuirks) {
    struct Case {
        const char* what;
        int delta;  // written TS minus the true header size
    };
    // OS-9/68k writes TS two short; the pad byte of the low-byte-zero fix makes it one long.
    for (Case c : {Case{"two short", -2}, Case{"exact", 0}}) {
        SCOPED_TRACE(c.what);
        EntrySpec entrySpec = test::storedFile("q.txt", "data", 2);
        // Set before the size is measured, because a CRC header would add its own 5 bytes to it.
        entrySpec.headerCrc = false;
        // buildEntry gives header and data together; the 4 bytes of "data" come off.
        const std::size_t trueSize = test::buildEntry(entrySpec).size() - 4;
        // The sum is done in signed arithmetic, so a delta of -2 subtracts instead of wrapping.
        entrySpec.totalHeaderSize =
            static_cast<std::uint64_t>(static_cast<long>(trueSize) + c.delta);
        const Entry e = readOk(ArchiveBuilder().add(entrySpec).build());
        // The data must start where the chain of extended headers really ends, even when the
        // written size says two bytes earlier.
        EXPECT_EQ(e.dataOffset, trueSize);
        EXPECT_EQ(e.packedSize, 4u);
    }
    // A name that makes TS a multiple of 256: padded (default) and unpadded both read.
    for (bool pad : {true, false}) {
        SCOPED_TRACE(pad ? "padded" : "unpadded");
        // 26 bytes of base header, 5 of CRC header and 3 around the name leave 222 for the name
        // itself, which brings the total to exactly 256, low byte zero.
        EntrySpec entrySpec = test::storedFile(std::string(256 - 26 - 5 - 3, 'n'), "data", 2);
        entrySpec.padLowByteZero = pad;
        const Bytes archive =
            ArchiveBuilder().add(entrySpec).add(test::storedFile("next", "x")).build();
        // The first byte is the low byte of the header size. Padding makes 256 into 257, so it is
        // 1. Unpadded it is 0, which looks like an end marker and still has to be read as a
        // header.
        EXPECT_EQ(archive[0], pad ? 1 : 0);
        const Entry e = readOk(archive);
        EXPECT_EQ(e.packedSize, 4u);
        // Reading on from end() shows that the pad byte was counted as header: one byte off and
        // the second entry would not parse.
        auto next = readHeader(archive, e.end());
        ASSERT_TRUE(next.ok());
        ASSERT_TRUE(next->has_value());
        EXPECT_EQ((*next)->path, "next");
    }
}

// An archive with no entries is a success with nothing in it, which callers must be able to tell
// from an error.
TEST(HeaderRead, EndMarker) {
    const Bytes archive = ArchiveBuilder().build();
    auto r = readFirst(archive);
    ASSERT_TRUE(r.ok());
    EXPECT_FALSE(r->has_value());
}

// truncate is the length the finished archive is cut to; nullopt leaves it whole.
struct BrokenCase {
    const char* what;
    EntrySpec entrySpec;
    std::optional<std::size_t> truncate;
    Error expected;
};

std::vector<BrokenCase> brokenCases() {
    std::vector<BrokenCase> cases;
    // Each case starts from the same good entry, 10 stored bytes named file.txt, and changes it
    // through one mutation or one cut, so the expected error can be put down to that change.
    auto add = [&](const char* what, auto&& mutate, Error expected,
                   std::optional<std::size_t> truncate = std::nullopt, int level = 2) {
        EntrySpec s = test::storedFile("file.txt", "0123456789", level);
        mutate(s);
        cases.push_back({what, s, truncate, expected});
    };
    add(
        "level 0 checksum", [](EntrySpec& s) { s.checksum = 0x42; }, Error::BadHeader, std::nullopt,
        0);
    add(
        "level 1 checksum", [](EntrySpec& s) { s.checksum = 0x42; }, Error::BadHeader, std::nullopt,
        1);
    add(
        "level 2 header CRC", [](EntrySpec& s) { s.headerCrcValue = 0x1234; }, Error::BadHeader);
    add(
        "level 3 header CRC", [](EntrySpec& s) { s.headerCrcValue = 0x1234; }, Error::BadHeader,
        std::nullopt, 3);
    add(
        "level 1 header CRC", [](EntrySpec& s) { s.headerCrcValue = 0x1234; }, Error::BadHeader,
        std::nullopt, 1);
    add(
        "name longer than level 0 header", [](EntrySpec& s) { s.nameLength = 200; },
        Error::BadHeader, std::nullopt, 0);
    add(
        "name longer than level 1 header", [](EntrySpec& s) { s.nameLength = 200; },
        Error::BadHeader, std::nullopt, 1);
    // An extended header takes at least 3 bytes, its type and the 2-byte size of the next one, so
    // a size of 2 can't be stepped over.
    add(
        "extended size below 3",
        [](EntrySpec& s) {
            s.extra.push_back({0x3F, {}, 2});
        },
        Error::BadHeader);
    add(
        "extended size past TS",
        [](EntrySpec& s) {
            s.extra.push_back({0x3F, {}, 60000});
        },
        Error::BadHeader);
    // Level 1's size field counts the extended headers together with the data, so a value smaller
    // than the chain would leave a negative data size.
    add(
        "level 1 extended headers past skip size", [](EntrySpec& s) { s.packedSizeField = 3; },
        Error::BadHeader, std::nullopt, 1);
    // 26 bytes is the fixed part of a level 2 header, before any extended header.
    add(
        "TS below 26", [](EntrySpec& s) { s.totalHeaderSize = 20; }, Error::BadHeader);
    // Level 3 states the width of its size fields, and only 4 is accepted.
    add(
        "level 3 word size", [](EntrySpec& s) { s.wordSize = 2; }, Error::BadHeader, std::nullopt,
        3);
    // The claim gets the limit's own error and not Truncated, although the file is far shorter
    // than 3 GiB.
    add(
        "level 3 claims 3 GiB of header", [](EntrySpec& s) { s.totalHeaderSize = 3u << 30; },
        Error::HeaderTooLarge, std::nullopt, 3);
    // Only level 2 has a writer that states its size 2 short of the chain.
    add(
        "level 3 chain 2 past its total size",
        [](EntrySpec& s) { s.totalHeaderSize = test::buildEntry(s).size() - s.packed.size() - 2; },
        Error::BadHeader, std::nullopt, 3);
    // 2u << 30 is 2^31, which fits the 4-byte field but would turn negative in a signed 32-bit
    // int.
    add(
        "level 3 extended header claims 2 GiB",
        [](EntrySpec& s) {
            s.extra.push_back({0x3F, {}, 2u << 30});
        },
        Error::BadHeader, std::nullopt, 3);
    add(
        "unknown level", [](EntrySpec& s) { s.levelByte = 7; }, Error::BadHeader);
    // Stored data is not compressed, so 10 packed bytes can't give 11 original ones.
    add(
        "stored sizes differ", [](EntrySpec& s) { s.originalSizeField = 11; }, Error::BadHeader);
    // The sizes now differ as well, 1000 against 10, yet Truncated is expected: running past the
    // end of the file takes precedence over the rule for stored sizes.
    add(
        "packed size past end of file", [](EntrySpec& s) { s.packedSizeField = 1000; },
        Error::Truncated);
    // A compressed method keeps the equal-sizes rule out of it. A data offset plus 0xFFFFFFFF
    // would wrap in 32 bits and seem to lie inside the file.
    add(
        "packed size 4 GiB",
        [](EntrySpec& s) {
            s.method = "-lh5-";
            s.packedSizeField = 0xFFFFFFFF;
        },
        Error::Truncated);
    // 15 bytes is less than the 26 of the fixed part; the next case, at 30, ends just after it.
    add(
        "cut inside the header", [](EntrySpec&) {}, Error::Truncated, 15);
    add(
        "cut inside the extended headers", [](EntrySpec&) {}, Error::Truncated, 30);
    add(
        "cut inside the data", [](EntrySpec&) {}, Error::Truncated, 40);
    add(
        "not a method id", [](EntrySpec& s) { s.method = "xlh0x"; }, Error::BadHeader);
    return cases;
}

TEST(HeaderRead, RefusesBrokenHeaders) {
    for (const BrokenCase& c : brokenCases()) {
        SCOPED_TRACE(c.what);
        ArchiveBuilder builder;
        // With no end marker the archive stops at the entry's last data byte, so no extra byte
        // follows the data.
        builder.add(c.entrySpec).endMarker(false);
        if (c.truncate) builder.truncateTo(*c.truncate);
        auto r = readFirst(builder.build());
        // error() is read next and needs a failed result, so a header wrongly accepted ends the
        // test here; the trace names the case.
        ASSERT_FALSE(r.ok());
        EXPECT_EQ(r.error(), c.expected);
    }
}

TEST(HeaderRead, TooManyExtendedHeadersAreALimit) {
    EntrySpec entrySpec = test::storedFile("f", "x", 3);
    // One more than the limit, so these headers exceed it by themselves, whatever else the builder
    // writes. They are well formed, and only their number is refused.
    for (std::size_t i = 0; i < kMaxExtendedHeaders + 1; ++i)
        entrySpec.extra.push_back({0x3F, {}, std::nullopt});
    auto r = readFirst(ArchiveBuilder().add(entrySpec).build());
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), Error::TooManyExtendedHeaders);
}

// directory is nullopt for an entry without a directory header. path is what the reader converts
// the name to; storedPath keeps the original bytes, so the two differ once the encoding changes or
// bytes are escaped.
struct PathCase {
    const char* what;
    std::string name;
    std::optional<std::string> directory;
    std::uint8_t osId;
    int level;
    std::string path;        // CP932
    std::string storedPath;  // as stored, separators '/'
};

TEST(HeaderRead, PathReconstruction) {
    // In 95 5C the second byte belongs to a kanji, so it must not split the path as a backslash
    // would. E6 97 A5 is UTF-8 and becomes 93 FA in CP932. In 81 FF 80 the FF still separates,
    // leaving 81 and 80 as bytes that form no character, hence %81/%80. The Amiga name gives its
    // length, 16, so that the text after the NUL gets into the archive.
    const std::vector<PathCase> cases = {
        {"0x5C as second byte of a kanji stays", "\x95\x5C.txt", std::nullopt, 'M', 2,
         "\x95\x5C.txt", "\x95\x5C.txt"},
        {"backslash folders in a level-0 name", "a\\\x95\x5C\\b.txt", std::nullopt, 'M', 0,
         "a/\x95\x5C/b.txt", "a/\x95\x5C/b.txt"},
        {"0xFF separators in a level-0 name",
         "a\xFF"
         "b.txt",
         std::nullopt, 0, 0, "a/b.txt", "a/b.txt"},
        {"directory without trailing 0xFF", "f",
         std::string("d1\xFF"
                     "d2"),
         'M', 2, "d1/d2/f", "d1/d2/f"},
        {"backslash directory header", "f", std::string("d1\\d2\\"), 'M', 2, "d1/d2/f", "d1/d2/f"},
        {"Amiga comment after NUL", std::string("name.txt\0comment", 16), std::nullopt, 'A', 0,
         "name.txt", "name.txt"},
        {"UTF-8 from a Unix tool", "\xE6\x97\xA5.txt", std::nullopt, 'U', 2, "\x93\xFA.txt",
         "\xE6\x97\xA5.txt"},
        {"EUC-JP from a Unix tool", "\xC6\xFC\xCB\xDC.txt", std::nullopt, 'U', 2,
         "\x93\xFA\x96\x7B.txt", "\xC6\xFC\xCB\xDC.txt"},
        {"Shift-JIS from a Unix tool", "\x93\xFA\x96\x7B.txt", std::nullopt, 'U', 2,
         "\x93\xFA\x96\x7B.txt", "\x93\xFA\x96\x7B.txt"},
        {"bytes that are not text take their fallback form", "\x81\xFF\x80.txt", std::nullopt, 'M',
         2, "%81/%80.txt", "\x81/\x80.txt"},
        {"a '|' in a file that is no link stays in both paths", "a|b.txt", std::nullopt, 'M', 2,
         "a|b.txt", "a|b.txt"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.what);
        EntrySpec entrySpec = test::storedFile(c.name, "x", c.level);
        entrySpec.directory = c.directory;
        entrySpec.osId = c.osId;
        const Entry e = readOk(ArchiveBuilder().add(entrySpec).build());
        EXPECT_EQ(e.path, c.path);
        EXPECT_EQ(e.storedPath(), c.storedPath);
    }
}

TEST(HeaderRead, Utf16NamesWinOverLossyAnsiNames) {
    EntrySpec entrySpec = test::storedFile("___.txt", "x", 2);
    entrySpec.directory = "__\xFF";
    // "テスト.txt" and "フォルダ" in UTF-16LE.
    entrySpec.extra.push_back(
        {0x44, Bytes{0xC6, 0x30, 0xB9, 0x30, 0xC8, 0x30, '.', 0, 't', 0, 'x', 0, 't', 0},
         std::nullopt});
    // FF FF is the separator in the UTF-16 directory name, as a single 0xFF is in the byte form.
    entrySpec.extra.push_back(
        {0x45, Bytes{0xD5, 0x30, 0xA9, 0x30, 0xEB, 0x30, 0xC0, 0x30, 0xFF, 0xFF}, std::nullopt});
    const Entry e = readOk(ArchiveBuilder().add(entrySpec).build());
    // The literal is broken before the e because \x83e would be read as one hex escape. The path
    // comes from the UTF-16 names, while storedPath still gives the underscores of the byte names.
    EXPECT_EQ(e.path,
              "\x83t\x83H\x83\x8B\x83_/\x83"
              "e\x83X\x83g.txt");
    EXPECT_EQ(e.storedPath(), "__/___.txt");
}

TEST(HeaderRead, DirectoriesAndSymlinks) {
    {
        const Entry e = readOk(ArchiveBuilder()
                                   .add(test::directoryEntry("d1\xFF"
                                                             "d2\xFF"))
                                   .build());
        EXPECT_TRUE(e.isDirectory);
        // The separator after the last folder is dropped from the path.
        EXPECT_EQ(e.path, "d1/d2");
    }
    {
        // The Amiga LhA bug: a directory stored as an empty -lh0- file.
        EntrySpec entrySpec = test::storedFile("", "", 2);
        // A folder with no file name and no data is enough to make the entry a directory, despite
        // its file method.
        entrySpec.directory = "dir\xFF";
        EXPECT_TRUE(readOk(ArchiveBuilder().add(entrySpec).build()).isDirectory);
    }
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        // The target's folders fall inside the directory header: split the whole path.
        EntrySpec entrySpec = test::symlinkEntry("target", "", level);
        // From level 1 on, the name holds only the target's last part and the '|' lies in the
        // directory header. Joined, they give sub/link|path/to/target, which splits into link and
        // target at the '|'. Splitting the name alone would find no link.
        entrySpec.name = "target";
        if (level == 0) {
            entrySpec.name = "sub/link|path/to/target";
        } else {
            entrySpec.directory = "sub\xFFlink|path\xFFto\xFF";
        }
        const Entry e = readOk(ArchiveBuilder().add(entrySpec).build());
        EXPECT_TRUE(e.isSymlink);
        EXPECT_EQ(e.path, "sub/link");
        EXPECT_EQ(e.linkTarget(), "path/to/target");
    }
}

}  // namespace
}  // namespace lha
