// Hostile headers and extended headers: each archive must give one specific result, keep the
// good entries before the broken one, write nothing outside the destination, end, and keep its
// memory independent of what the header claims.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "lha/unlha.h"
#include "support/hostile_harness.h"
#include "support/hostile_specs.h"

namespace {

using namespace lha::test;
namespace r = lha::result;
using lha::test::ArchiveBuilder;
using lha::test::ExtHeader;
using lha::test::storedFile;
using lha::test::toBytes;

constexpr long kPeakRssAboveBaselineMb =
    400;  // loose: a header that is obeyed would claim gigabytes

// `count` extended headers of an unknown type with empty bodies.
std::vector<ExtHeader> tinyExtendedHeaders(std::size_t count) {
    // An empty body leaves just the type byte and the next-size field, 3 bytes at level 1 and 5 at
    // level 3. For 100000 headers that is about 300 KB or 500 KB.
    return std::vector<ExtHeader>(count, ExtHeader{0x7E, {}, std::nullopt});
}

// Gives the 16-byte body of a 0x42 header: the packed size first, then the original size, each
// with its lowest byte first. The value 13 becomes 0D followed by seven zero bytes.
Bytes u64le(std::uint64_t a, std::uint64_t b) {
    Bytes out;
    for (std::uint64_t v : {a, b})
        for (int i = 0; i < 8; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return out;
}

// What dest/ holds when reading stops at the second entry: the good entry in front was already
// extracted and has to stay.
const std::vector<std::string> kFirstOnly{kFirstName};

std::vector<HostileCase> headerCases() {
    std::vector<HostileCase> cases = {
        {"EmptyFile", [] { return Bytes{}; }, r::kNotArchive, {}},
        {"OneByte", [] { return Bytes{'x'}; }, r::kNotArchive, {}},
        // What deleting the last entry leaves: an archive of no entry.
        {"EndMarkerAlone", [] { return Bytes{0}; }, r::kOk, {}},
        {"Level0SizeBelowFixedPart",
         [] { return afterFirst({with(stored(0), [](EntrySpec& s) { s.headerSizeByte = 15; })}); },
         r::kBrokenArchive, kFirstOnly},
        {"Level0SizePastTheFile",
         [] {
             return afterFirst({with(stored(0), [](EntrySpec& s) { s.headerSizeByte = 250; })},
                               false);
         },
         r::kBrokenArchive, kFirstOnly},
        {"Level1SizeBelowItsName",
         [] { return afterFirst({with(stored(1), [](EntrySpec& s) { s.headerSizeByte = 26; })}); },
         r::kBrokenArchive, kFirstOnly},
        {"Level2TotalBelowFixedPart",
         [] { return afterFirst({with(stored(2), [](EntrySpec& s) { s.totalHeaderSize = 20; })}); },
         r::kBrokenArchive, kFirstOnly},
        {"Level2TotalPastTheFile",
         [] {
             return afterFirst({with(stored(2), [](EntrySpec& s) { s.totalHeaderSize = 0xFFFF; })});
         },
         r::kBrokenArchive, kFirstOnly},
        {"Level3TotalBelowFixedPart",
         [] { return afterFirst({with(stored(3), [](EntrySpec& s) { s.totalHeaderSize = 31; })}); },
         r::kBrokenArchive, kFirstOnly},
        {"Level3TotalOf4GiB",
         [] {
             return afterFirst(
                 {with(stored(3), [](EntrySpec& s) { s.totalHeaderSize = 0xFFFFFFFF; })});
         },
         r::kLimitExceeded, kFirstOnly},
        {"Level3WordSizeNot4",
         [] { return afterFirst({with(stored(3), [](EntrySpec& s) { s.wordSize = 2; })}); },
         r::kBrokenArchive, kFirstOnly},
        {"UnknownLevel4",
         [] { return afterFirst({with(stored(2), [](EntrySpec& s) { s.levelByte = 4; })}); },
         r::kBrokenArchive, kFirstOnly},
        {"UnknownLevel255",
         [] { return afterFirst({with(stored(1), [](EntrySpec& s) { s.levelByte = 0xFF; })}); },
         r::kBrokenArchive, kFirstOnly},
        {"Level0BadChecksum",
         [] { return afterFirst({with(stored(0), [](EntrySpec& s) { s.checksum = 0x5A; })}); },
         r::kBrokenArchive, kFirstOnly},
        {"Level1BadChecksum",
         [] { return afterFirst({with(stored(1), [](EntrySpec& s) { s.checksum = 0x5A; })}); },
         r::kBrokenArchive, kFirstOnly},
        {"Level2BadHeaderCrc",
         [] {
             return afterFirst({with(stored(2), [](EntrySpec& s) { s.headerCrcValue = 0x1234; })});
         },
         r::kBrokenArchive, kFirstOnly},
        {"Level3BadHeaderCrc",
         [] {
             return afterFirst({with(stored(3), [](EntrySpec& s) { s.headerCrcValue = 0x1234; })});
         },
         r::kBrokenArchive, kFirstOnly},
        {"Level0NameLengthPastHeader",
         [] { return afterFirst({with(stored(0), [](EntrySpec& s) { s.nameLength = 200; })}); },
         r::kBrokenArchive, kFirstOnly},
        {"Level1NameLengthPastHeader",
         [] { return afterFirst({with(stored(1), [](EntrySpec& s) { s.nameLength = 255; })}); },
         r::kBrokenArchive, kFirstOnly},
        {"PackedSizePastTheFile",
         [] {
             return afterFirst({with(compressedFile("c.txt", someText(2000)),
                                     [](EntrySpec& s) { s.packedSizeField = 100000; })});
         },
         r::kBrokenArchive, kFirstOnly},
        {"PackedSizeOverflowsTheOffset",
         [] {
             return afterFirst({with(compressedFile("c.txt", someText(2000), lha::Method::Lh5, 0),
                                     [](EntrySpec& s) { s.packedSizeField = 0xFFFFFFFF; })});
         },
         r::kBrokenArchive, kFirstOnly},
        {"StoredSizesDisagree",
         [] {
             return afterFirst({with(stored(2), [](EntrySpec& s) { s.originalSizeField = 5; })});
         },
         r::kBrokenArchive, kFirstOnly},
        {"UnknownMethodIsRefusedOthersExtract",
         [] {
             return afterFirst(
                 {with(stored(2, "odd.bin"), [](EntrySpec& s) { s.method = "-lhz-"; }),
                  stored(1, "last.txt")});
         },
         r::kUnsupportedMethod,
         {kFirstName, "last.txt"}},
        {"KnownButUndecodableMethod",
         [] {
             return afterFirst(
                 {with(stored(2, "lhx.bin"), [](EntrySpec& s) { s.method = "-lhx-"; }),
                  stored(1, "last.txt")});
         },
         r::kUnsupportedMethod,
         {kFirstName, "last.txt"}},
        {"StubWithFakeMethodIds",
         [] {
             // Method ids with plausible level bytes that do not read as headers, then the archive.
             Bytes stub = toBytes("MZ\x90");
             for (int i = 0; i < 40; ++i) {
                 // Header size, checksum, id, packed size 4 GiB, original 4 KiB, time, attribute,
                 // level.
                 Bytes fake = {
                     0x16, 0x00, '-',  'l',  'h',  '5',  '-',
                     0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x10, 0x00,
                     0x00, 0x00, 0x00, 0x00, 0x00, 0x20, static_cast<std::uint8_t>(i % 4)};
                 stub.insert(stub.end(), fake.begin(), fake.end());
                 stub.push_back(static_cast<std::uint8_t>(i));
             }
             return ArchiveBuilder().stub(stub).add(stored(1, "payload.txt")).build();
         },
         r::kOk,
         {"payload.txt"}},

    };

    // Extended headers. Sizes 1 and 2 cannot hold a type and the next size: a broken header,
    // never a loop. A size of 0 ends the chain early; what follows inside the header is padding.
    for (unsigned size : {1u, 2u}) {
        cases.push_back({"Level1FirstExtendedSize" + std::to_string(size),
                         [size] {
                             return afterFirst({with(stored(1), [size](EntrySpec& s) {
                                 s.headerCrc = false;
                                 s.extra = {{0x7E, Bytes{1, 2, 3}, size}};
                             })});
                         },
                         r::kBrokenArchive, kFirstOnly});
    }
    for (unsigned level : {2u, 3u}) {
        for (unsigned size : {1u, 2u, 4u}) {
            if (level == 2 && size == 4) continue;  // a valid size for 2-byte fields
            cases.push_back(
                {"Level" + std::to_string(level) + "ExtendedSize" + std::to_string(size),
                 [level, size] {
                     return afterFirst({with(stored(static_cast<int>(level)), [size](EntrySpec& s) {
                         s.extra = {{0x7E, Bytes{1, 2, 3}, size}};
                     })});
                 },
                 r::kBrokenArchive, kFirstOnly});
        }
        cases.push_back({"Level" + std::to_string(level) + "ExtendedSize0EndsTheChain",
                         [level] {
                             return afterFirst(
                                 {with(stored(static_cast<int>(level)), [](EntrySpec& s) {
                                     s.headerCrc = false;
                                     s.extra = {{0x01, toBytes("ignored.txt"), 0}};
                                 })});
                         },
                         r::kOk,
                         {kFirstName, "second.txt"}});
        cases.push_back({"Level" + std::to_string(level) + "ExtendedSizePastTheHeader",
                         [level] {
                             return afterFirst({with(stored(static_cast<int>(level)),
                                                     [](EntrySpec& s) {
                                                         s.extra = {{0x7E, Bytes{1, 2, 3}, 400}};
                                                     }),
                                                stored(1, "padding.txt")});
                         },
                         r::kBrokenArchive, kFirstOnly});
    }
    cases.push_back({"Level1ExtendedPastThePackedSize",
                     [] {
                         return afterFirst({with(stored(1),
                                                 [](EntrySpec& s) {
                                                     // The chain claims more than the skip size
                                                     // holds.
                                                     s.extra = {{0x7E, Bytes(40, 0), std::nullopt}};
                                                     s.packedSizeField = 20;
                                                 }),
                                            stored(1, "padding.txt")});
                     },
                     r::kBrokenArchive, kFirstOnly});
    for (int level : {1, 3}) {
        cases.push_back({"Level" + std::to_string(level) + "With100000ExtendedHeaders",
                         [level] {
                             return afterFirst({with(stored(level), [](EntrySpec& s) {
                                 s.extra = tinyExtendedHeaders(100000);
                             })});
                         },
                         r::kLimitExceeded, kFirstOnly});
    }
    cases.push_back({"SizeHeaderClaims2To63Packed",
                     [] {
                         return afterFirst({with(stored(2), [](EntrySpec& s) {
                             s.extra = {{0x42, u64le(std::uint64_t{1} << 63, 13), std::nullopt}};
                         })});
                     },
                     r::kLimitExceeded, kFirstOnly});
    cases.push_back(
        {"SizeHeaderClaims2To63Original",
         [] {
             auto s = compressedFile("huge.txt", someText(3000));
             s.extra = {{0x42, u64le(s.packed.size(), std::uint64_t{1} << 63), std::nullopt}};
             return afterFirst({s});
         },
         r::kLimitExceeded, kFirstOnly});
    cases.push_back(
        {"Level3NameOf64KiB",
         [] {
             return afterFirst(
                 {with(stored(3), [](EntrySpec& s) { s.name = std::string(65536, 'n'); }),
                  stored(1, "last.txt")});
         },
         r::kLimitExceeded,
         {kFirstName, "last.txt"}});
    return cases;
}

class HostileHeader : public ::testing::TestWithParam<HostileCase> {};

// A limit met by an archive's first header is that limit (10, and the output says which), not
// "not an archive" as for a stub's stray bytes, nor a broken header when entries follow.
TEST(HostileHeader, ALimitInTheFirstHeaderIsReportedAsThatLimit) {
    struct LimitCase {
        const char* name;
        EntrySpec entry;
        const char* says;
    };
    const LimitCase limits[] = {
        {"level 1, 10,000 extended headers",
         with(stored(1), [](EntrySpec& s) { s.extra = tinyExtendedHeaders(10000); }),
         "more than 4096 extended headers"},
        {"level 2, 21,000 extended headers",
         with(stored(2), [](EntrySpec& s) { s.extra = tinyExtendedHeaders(21000); }),
         "more than 4096 extended headers"},
        {"0x42 sizes of 2^62",
         with(stored(2),
              [](EntrySpec& s) {
                  s.extra = {
                      {0x42, u64le(std::uint64_t{1} << 62, std::uint64_t{1} << 62), std::nullopt}};
              }),
         "a size beyond"},
    };
    for (const auto& c : limits) {
        SCOPED_TRACE(c.name);
        for (const bool followed : {false, true}) {
            ArchiveBuilder builder;
            builder.add(c.entry);
            if (followed) builder.add(stored(1, "after.txt"));
            Scene scene(builder.build());
            for (const char* verb : {"l", "t"}) {
                const GuardedRun run = scene.run(verb);
                EXPECT_EQ(run.code, r::kLimitExceeded) << verb << "\n" << run.output;
                EXPECT_NE(run.output.find(c.says), std::string::npos) << verb << run.output;
            }
        }
    }
}

TEST_P(HostileHeader, GivesItsResultAndTouchesNothingOutside) {
    expectContained(GetParam(), kPeakRssAboveBaselineMb);
}

// The case name becomes part of the test name, so it must be unique and consist of letters, digits
// and underscores; gtest rejects anything else.
INSTANTIATE_TEST_SUITE_P(Table, HostileHeader, ::testing::ValuesIn(headerCases()),
                         [](const auto& param) { return param.param.name; });

}  // namespace

namespace {

// Every archive cut at every byte: a cut between two entries is a shorter valid archive (the
// end marker is optional); any other cut is a clear error, never a crash or a success.
TEST(HostileHeader, EveryCutOfAValidArchiveFailsCleanly) {
    lha::test::TempDir dir;
    const std::string path = dir / "cut.lzh";
    // UnLha is called directly in this process, once to test and once to list for each cut,
    // instead of starting a guarded run. A crash would thus take down the whole test program, and
    // the trace names just the level.
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        std::vector<EntrySpec> entryList = {
            storedFile("a.txt", "first entry\n", level),
            compressedFile("b.txt", someText(700), lha::Method::Lh5, level)};
        // The directory travels in an extended header, which level 0 does not have. The byte 0xFF
        // is the format's path separator.
        if (level > 0) entryList[1].directory = std::string("dir\xFF");
        Bytes whole;
        std::vector<std::size_t> boundaries;
        for (const auto& s : entryList) {
            const Bytes one = lha::test::buildEntry(s);
            whole.insert(whole.end(), one.begin(), one.end());
            // Records the length of the archive after each entry. Entries of 100 and 300 bytes
            // would give the boundaries 100 and 400, the two cuts that leave whole entries.
            boundaries.push_back(whole.size());
        }
        whole.push_back(0);
        // The full archive is not tried. The last cut drops just the end marker and equals the
        // second boundary, while cut 0 is an empty file and counts as an error.
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            lha::test::writeFile(path,
                                 Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
            std::string output;
            const int code = UnLha("t \"" + path + "\"", output);
            const bool atBoundary =
                std::find(boundaries.begin(), boundaries.end(), cut) != boundaries.end();
            if (atBoundary) {
                EXPECT_EQ(code, r::kOk) << "cut at " << cut << "\n" << output;
            } else {
                // Two errors are allowed because a very short piece, such as the empty file at cut
                // 0, may not be recognised as an archive at all.
                EXPECT_TRUE(code == r::kNotArchive || code == r::kBrokenArchive)
                    << "cut at " << cut << " gave " << code << "\n"
                    << output;
            }
            std::string listing;
            // Listing must agree with testing at each cut. Even when the headers are complete and
            // just packed data is missing, the list has to fail and not show an entry the file no
            // longer holds.
            EXPECT_EQ(UnLha("l \"" + path + "\"", listing) == r::kOk, atBoundary)
                << "cut at " << cut;
        }
    }
}

// An archive cut one byte into its last entry's data: the list ends with that entry's header
// offset, and "t" names the entry; at every header level.
TEST(HostileHeader, ACutInTheLastDataNamesThatEntry) {
    lha::test::TempDir dir;
    const std::string path = dir / "cut.lzh";
    for (int level = 0; level <= 3; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        const EntrySpec first = storedFile("a.txt", "first entry\n", level);
        const EntrySpec last = compressedFile("b.txt", someText(3000), lha::Method::Lh5, level);
        const std::size_t lastAt = lha::test::buildEntry(first).size();
        const std::size_t lastHeader = lha::test::buildEntry(last).size() - last.packed.size();
        ArchiveBuilder().add(first).add(last).truncateTo(lastAt + lastHeader + 1).writeTo(path);
        std::string output;
        EXPECT_EQ(UnLha("l \"" + path + "\"", output), r::kBrokenArchive) << output;
        EXPECT_NE(output.find("b.txt"), std::string::npos) << "the cut entry is listed\n" << output;
        EXPECT_NE(output.find("cut.lzh: truncated at offset " + std::to_string(lastAt) + "\n"),
                  std::string::npos)
            << output;
        EXPECT_EQ(UnLha("t \"" + path + "\"", output), r::kBrokenArchive) << output;
        EXPECT_NE(output.find("a.txt: OK\nb.txt: truncated\n"), std::string::npos) << output;
    }
}

// One flipped bit in the first header: the damage is reported (result 9) and the entries after
// it are still listed and extracted; before, the broken header passed for a self-extractor's
// stub and l, t and x exited 0 with the entry silently missing. In front of a known program the
// same bytes are a stub and not an error.
TEST(HostileHeader, DamagedFirstHeaderIsReportedAndTheRestStillRead) {
    struct Flip {
        int level;
        std::size_t offset;  // in the first header
        const char* what;
    };
    // Offsets count from the start of the file, where the first header begins. They depend on the
    // level's layout: offset 21 is the name length at level 1, and offset 22 is the first name
    // byte at level 0.
    const Flip flips[] = {
        {0, 1, "checksum"},     {0, 22, "name"},     {1, 9, "packed size"},
        {1, 21, "name length"}, {2, 2, "method id"}, {2, 20, "level"},
    };
    for (const Flip& flip : flips) {
        SCOPED_TRACE("level " + std::to_string(flip.level) + ", " + flip.what);
        Bytes bytes = ArchiveBuilder()
                          .add(storedFile("first.txt", "first entry\n", flip.level))
                          .add(storedFile("second.txt", "second entry\n", 1))
                          .add(storedFile("third.txt", "third entry\n", 2))
                          .build();
        // Flips a single bit, so the damage stays small and plausible. The level 2 becomes 18, the
        // name length 9 becomes 25, and the third byte of the packed size goes from 0 to 16, which
        // adds 1 MiB.
        bytes[flip.offset] ^= 0x10;
        Scene scene(bytes);
        for (const char* verb : {"l", "t"}) {
            const GuardedRun run = scene.run(verb);
            EXPECT_EQ(run.code, r::kBrokenArchive) << verb << "\n" << run.output;
            // Finding the third entry shows that the reader picked up the archive again behind the
            // damage and followed it to the end.
            EXPECT_NE(run.output.find("third.txt"), std::string::npos) << verb << run.output;
        }
        const GuardedRun x = scene.extract("x");
        EXPECT_EQ(x.code, r::kBrokenArchive) << x.output;
        // The damaged entry is not written, even where just its checksum byte was changed and its
        // name and data are intact.
        EXPECT_EQ(scene.destTree(), (std::vector<std::string>{"second.txt", "third.txt"}));
    }
    // The ELF mark is split into two literals because E is a hex digit and would otherwise be
    // taken into the \x7F escape.
    for (const char* stub : {"MZ\x90\x00 a program",
                             "\x7F"
                             "ELF a program"}) {
        Scene scene(ArchiveBuilder()
                        .stub(toBytes(stub))
                        .add(storedFile("second.txt", "second entry\n", 1))
                        .build());
        EXPECT_EQ(scene.run("t").code, r::kOk) << stub;
    }
}

// A file made of header candidates that each claim a large header and fail late is no archive;
// the stub scan gives up within its work budget instead of parsing every one of them.
TEST(HostileHeader, AFileOfFakeHeadersIsNoArchive) {
    // Level-2 candidates claiming 64 KiB headers of many small extended headers, one every 32
    // bytes, each failing its header CRC.
    Bytes bytes;
    // 5 MiB at 32 bytes each makes 163840 candidates. Reading the 65520 bytes that each one claims
    // would come to more than 10 GB, which is why the scan needs a budget for the whole file and
    // not just a limit per header.
    while (bytes.size() < (5u << 20)) {
        // The fields are consistent enough to get past the first checks: a total of 0xFFF0 bytes,
        // both sizes 16, level 2 and a first extended size of 3, the smallest that is valid.
        Bytes fake = {0xF0, 0xFF, '-', 'l', 'h', '5', '-',  0x10, 0,    0,    0,   0x10, 0,
                      0,    0,    0,   0,   0,   0,   0x20, 2,    0x34, 0x12, 'U', 3,    0};
        bytes.insert(bytes.end(), fake.begin(), fake.end());
        // Two extended headers of 3 bytes, each a type and a next size of 3, bring the 26 bytes
        // above to 32.
        for (int i = 0; i < 2; ++i) bytes.insert(bytes.end(), {0x00, 3, 0});
    }
    Scene scene(bytes);
    const GuardedRun l = scene.run("l");
    ASSERT_TRUE(l.ended) << "killed by signal " << l.signal;
    EXPECT_EQ(l.code, r::kNotArchive) << l.output;
}

// Modes from Unix headers: set-id and sticky bits are never restored, and device, FIFO and
// socket types give plain files.
TEST(HostileHeader, UnixModesGiveOnlyPlainPermissions) {
    struct ModeCase {
        const char* name;
        std::uint16_t mode;
        mode_t expected;
    };
    // Each mode combines a file type, special bits and permissions in octal: 0104755 is a regular
    // file (0100000) with set-user-id (04000) and 0755. The expected value keeps the last three
    // digits.
    const ModeCase modes[] = {
        {"setuid", 0104755, 0755},  {"setgid", 0102750, 0750},   {"sticky", 0101777, 0777},
        {"chardev", 0020644, 0644}, {"blockdev", 0060600, 0600}, {"fifo", 0010644, 0644},
        {"socket", 0140644, 0644},
    };
    std::vector<EntrySpec> entryList;
    for (const auto& m : modes) {
        auto s = storedFile(m.name, "mode test\n");
        s.osId = 'U';
        // Header 0x50 holds the Unix mode in two bytes, low byte first: 0104755 is 0x89ED and is
        // stored as ED 89.
        s.extra = {{0x50,
                    Bytes{static_cast<std::uint8_t>(m.mode & 0xFF),
                          static_cast<std::uint8_t>(m.mode >> 8)},
                    std::nullopt}};
        entryList.push_back(s);
    }
    Scene scene(afterFirst(entryList));
    const GuardedRun x = scene.extract();
    ASSERT_TRUE(x.ended);
    EXPECT_EQ(x.code, r::kOk) << x.output;
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        struct stat st {};
        // Uses lstat so that a symbolic link would be seen as a link and fail the check for a
        // regular file, instead of being followed to its target.
        ASSERT_EQ(::lstat(scene.inDest(m.name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // The mask 07777 includes the set-id and sticky bits. With 0777 they would be cut off
        // before the comparison and a restored set-id bit would go unnoticed.
        EXPECT_EQ(st.st_mode & 07777, m.expected);
    }
    scene.expectNothingOutside();
}

// Two name headers in one entry: whichever wins, the list shows the name that extraction uses.
TEST(HostileHeader, TwoNameHeadersListAndExtractAlike) {
    // Level 0 is absent because it has no extended headers to hold a second name.
    for (int level : {1, 2, 3}) {
        SCOPED_TRACE("level " + std::to_string(level));
        auto s = storedFile("one.txt", "two names\n", level);
        // Gives two.txt as a rival to one.txt, and d1 and d2 as rival directories. The test does
        // not fix which one wins, so a change of precedence passes as long as list and extraction
        // change together.
        s.extra = {{0x01, toBytes("two.txt"), std::nullopt},
                   {0x02, toBytes("d1\xFF"), std::nullopt},
                   {0x02, toBytes("d2\xFF"), std::nullopt}};
        Scene scene(archiveOf(s));
        const GuardedRun list = scene.run("l");
        ASSERT_EQ(list.code, r::kOk) << list.output;
        const GuardedRun x = scene.extract();
        ASSERT_EQ(x.code, r::kOk) << x.output;
        const auto tree = scene.destTree();
        // One directory and one file in it, with the directory first, so tree[1] below is the
        // file. A third item would mean that both directories had been created.
        ASSERT_EQ(tree.size(), 2u) << list.output;
        // The entry line's tail ends with the full stored path.
        const std::string& file = tree[1];
        // The tabs on both sides pin the whole path field. Without the leading one, a listed path
        // that merely ends in the extracted path would match too.
        EXPECT_NE(list.output.find("\t" + file + "\t1\n"), std::string::npos)
            << "listed:\n"
            << list.output << "extracted: " << file;
        scene.expectNothingOutside();
    }
}

}  // namespace

namespace {

// An entry of an unknown method is listed like any other and tested as unsupported.
TEST(HostileHeader, UnknownMethodIsListed) {
    auto odd = storedFile("odd.bin", "whatever\n");
    odd.method = "-lhz-";
    Scene scene(afterFirst({odd}));
    const GuardedRun list = scene.run("l");
    // Listing needs just the header, so an unknown method is no error here. It becomes one in the
    // test run below, where the data would have to be decoded.
    EXPECT_EQ(list.code, r::kOk) << list.output;
    EXPECT_NE(list.output.find("\todd.bin\t2\n"), std::string::npos) << list.output;
    const GuardedRun t = scene.run("t");
    EXPECT_EQ(t.code, r::kUnsupportedMethod) << t.output;
    // The good entry is still reported as OK in the run that ends with the unsupported result, so
    // the overall code does not hide how single entries fared.
    EXPECT_NE(t.output.find(std::string(kFirstName) + ": OK"), std::string::npos) << t.output;
}

}  // namespace
