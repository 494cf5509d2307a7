// Walking an archive: the stub scan, the end of the archive, and broken entries after good ones.
#include <gtest/gtest.h>

#include <algorithm>

#include "archive/archive_reader.h"
#include "support/archive_builder.h"

namespace lha {
namespace {

using test::ArchiveBuilder;
using test::Bytes;
using test::toBytes;

// The walk must give the same four entries, stored with header levels 0 to 3, and an ok status
// whichever way the archive ends.
TEST(ArchiveWalk, EndsAtMarkerOrEndOfFile) {
    struct Case {
        const char* what;
        bool marker;
        Bytes trailing;
    };
    // The last case's junk contains "-lh5-", so a walk that kept searching past the marker could
    // take those bytes for a further header. The marker has to end the walk before they count.
    for (const Case& c : {Case{"marker", true, {}}, Case{"no marker", false, {}},
                          Case{"junk after marker", true, toBytes("junk -lh5- junk")}}) {
        SCOPED_TRACE(c.what);
        const Bytes bytes = ArchiveBuilder()
                                .add(test::storedFile("a", "1", 0))
                                .add(test::storedFile("b", "22", 1))
                                .add(test::storedFile("c", "333", 2))
                                .add(test::storedFile("d", "4444", 3))
                                .endMarker(c.marker)
                                .trailing(c.trailing)
                                .build();
        auto reader = ArchiveReader::fromBytes(bytes);
        ASSERT_TRUE(reader.ok());
        // Fatal on a wrong count, because the checks below index entry 3.
        ASSERT_EQ(reader->entries().size(), 4u);
        EXPECT_EQ(reader->entries()[3].path, "d");
        EXPECT_TRUE(reader->walkStatus().ok());
        // A missing marker is no error: the status above stays ok and only this flag tells the two
        // endings apart.
        EXPECT_EQ(reader->hasEndMarker(), c.marker);
        // The end of the entries is the end of the last one's data, so neither the marker nor
        // trailing bytes belong to it.
        EXPECT_EQ(reader->entriesEnd(), reader->entries()[3].end());
    }
}

TEST(ArchiveWalk, FindsTheFirstHeaderBehindAStub) {
    // A stub that holds a method-id pattern (as real self-extractors do) and is larger than
    // 64 KiB: neither a bare string search nor a small window finds the real header.
    Bytes stub(70000, 0x90);
    stub[0] = 'M';
    stub[1] = 'Z';
    const Bytes fake = toBytes("\x10\x00-lh5-garbage garbage garbage");
    std::copy(fake.begin(), fake.end(), stub.begin() + 100);
    const Bytes bytes =
        ArchiveBuilder().stub(stub).add(test::storedFile("real.txt", "payload")).build();
    auto reader = ArchiveReader::fromBytes(bytes);
    ASSERT_TRUE(reader.ok());
    // Offsets count from the start of the file, stub included: the real header is at 70000, not at
    // 0.
    EXPECT_EQ(reader->firstHeaderOffset(), stub.size());
    ASSERT_EQ(reader->entries().size(), 1u);
    EXPECT_EQ(reader->entries()[0].path, "real.txt");
}

// Opening fails as a whole only when no entry could be read. The error separates bytes that hold
// no archive from an archive that breaks off in its first header, and both from a file that cannot
// be opened.
TEST(ArchiveWalk, OpenFailures) {
    struct Case {
        const char* what;
        Bytes bytes;
        Error expected;
    };
    // The entry holds 10 data bytes and the marker adds one, which is where the 11 in the last
    // case comes from. Changing the contents "0123456789" means changing the 15 cut off there too.
    const Bytes whole =
        ArchiveBuilder().stub(Bytes(300, 'M')).add(test::storedFile("f", "0123456789")).build();
    const std::vector<Case> cases = {
        {"empty file", {}, Error::NotArchive},
        {"text", toBytes("just some text, no archive - at all -lh5"), Error::NotArchive},
        // 11 bytes of data and end marker, and 4 of the header: a cut data alone is an entry.
        {"only header cut short", Bytes(whole.begin(), whole.end() - 15), Error::Truncated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto reader = ArchiveReader::fromBytes(c.bytes);
        ASSERT_FALSE(reader.ok());
        EXPECT_EQ(reader.error(), c.expected);
    }
    // Needs a path that does not exist; the failure must come back as Io and not as NotArchive.
    auto missing = ArchiveReader::open("/nonexistent/archive.lzh");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(), Error::Io);
}

// The forced header CRC makes the second entry unreadable. Opening still succeeds with the first
// entry, and the failure moves to the walk status, unlike a break in the very first header, which
// fails the open.
TEST(ArchiveWalk, BrokenEntryAfterGoodOnesKeepsThem) {
    test::EntrySpec broken = test::storedFile("second", "xx", 2);
    broken.headerCrcValue = 0xBEEF;
    const Bytes bytes = ArchiveBuilder().add(test::storedFile("first", "1")).add(broken).build();
    auto reader = ArchiveReader::fromBytes(bytes);
    ASSERT_TRUE(reader.ok());
    ASSERT_EQ(reader->entries().size(), 1u);
    ASSERT_FALSE(reader->walkStatus().ok());
    EXPECT_EQ(reader->walkStatus().error(), Error::BadHeader);
    // The error offset is where the bad header starts, which is exactly where the last good entry
    // ends.
    EXPECT_EQ(reader->walkErrorOffset(), reader->entries()[0].end());
}

TEST(ArchiveWalk, ManyEntriesAndStubOnDisk) {
    ArchiveBuilder builder;
    Bytes stub(1000, 0);
    stub[0] = 'M';
    stub[1] = 'Z';
    builder.stub(stub);
    // The header level cycles through 0 to 3, so neighbouring entries differ in header layout;
    // f1999 gets level 3. One misjudged entry length would derail the entries after it.
    for (int i = 0; i < 2000; ++i)
        builder.add(test::storedFile("f" + std::to_string(i), "x", i % 4));
    test::TempDir dir;
    builder.writeTo(dir / "many.exe");
    auto reader = ArchiveReader::open(dir / "many.exe");
    ASSERT_TRUE(reader.ok());
    EXPECT_EQ(reader->entries().size(), 2000u);
    EXPECT_EQ(reader->firstHeaderOffset(), 1000u);
    EXPECT_EQ(reader->entries()[1999].path, "f1999");
}

// A walk that hands its entries to a visitor keeps none, yet sees exactly what a kept walk holds:
// the same entries in order, also when a stub's own small archive gives way to the payload
// behind it, and the same end.
TEST(ArchiveWalk, AVisitorSeesWhatTheWalkKeeps) {
    Bytes mz = toBytes("MZ");
    // Keeps the two letters and pads to 600 bytes, so a plain stub puts the first header at 600.
    mz.resize(600, 0x90);
    Bytes stubWithArchive = mz;
    // A complete small archive, end marker included, so the stub can be read as an archive in its
    // own right.
    const Bytes inner = ArchiveBuilder().add(test::storedFile("inner.txt", "in the stub")).build();
    stubWithArchive.insert(stubWithArchive.end(), inner.begin(), inner.end());
    test::EntrySpec broken = test::storedFile("broken", "xx", 2);
    broken.headerCrcValue = 0xBEEF;
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::string> paths;
    };
    // The two cases with an inner archive decide which one wins: a readable payload behind it
    // replaces inner.txt, but if the payload's first header is broken, inner.txt stays the result.
    const std::vector<Case> cases = {
        {"plain",
         ArchiveBuilder()
             .add(test::storedFile("a", "1", 0))
             .add(test::storedFile("d/b", "22", 1))
             .add(test::storedFile("c", "333", 2))
             .build(),
         {"a", "d/b", "c"}},
        {"broken after good",
         ArchiveBuilder().add(test::storedFile("first", "1")).add(broken).build(),
         {"first"}},
        {"behind a stub", ArchiveBuilder().stub(mz).add(test::storedFile("s", "1")).build(), {"s"}},
        {"broken after good behind a stub",
         ArchiveBuilder().stub(mz).add(test::storedFile("s", "1")).add(broken).build(),
         {"s"}},
        {"stub with an archive of its own and a broken one behind it",
         ArchiveBuilder().stub(stubWithArchive).add(broken).build(),
         {"inner.txt"}},
        {"stub with an archive of its own",
         ArchiveBuilder()
             .stub(stubWithArchive)
             .add(test::storedFile("payload1", "1"))
             .add(test::storedFile("payload2", "2", 2))
             .build(),
         {"payload1", "payload2"}},
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = dir / "walk.lzh";
        test::writeFile(path, c.bytes);
        auto kept = ArchiveReader::open(path);
        // Holds for the broken cases too, since each has at least one good entry.
        ASSERT_TRUE(kept.ok());
        std::vector<std::string> keptPaths;
        for (const Entry& e : kept->entries()) keptPaths.push_back(e.path);
        EXPECT_EQ(keptPaths, c.paths);

        std::vector<std::string> visited;
        auto walked = ArchiveReader::open(path, [&](const Entry& e) {
            visited.push_back(e.path);
            return true;
        });
        ASSERT_TRUE(walked.ok());
        // A visitor cannot take back an entry it was given, so inner.txt must not reach it when
        // the payload wins; an extra call would show up here.
        EXPECT_EQ(visited, c.paths);
        EXPECT_TRUE(walked->entries().empty());
        // Positions and status must not depend on whether entries are kept, or callers of the two
        // forms would disagree about the same file.
        EXPECT_EQ(walked->firstHeaderOffset(), kept->firstHeaderOffset());
        EXPECT_EQ(walked->entriesEnd(), kept->entriesEnd());
        EXPECT_EQ(walked->walkStatus().ok(), kept->walkStatus().ok());
        EXPECT_EQ(walked->walkErrorOffset(), kept->walkErrorOffset());

        // A visitor that stops at the first entry is given no other, and the walk says why it
        // ended there.
        std::vector<std::string> seen;
        auto stopped = ArchiveReader::open(path, [&](const Entry& e) {
            seen.push_back(e.path);
            return false;
        });
        // Stopping early is not a failure to open; it shows in the walk status instead.
        ASSERT_TRUE(stopped.ok());
        // Each case lists at least one path, so this comes to exactly one call, for instance 1 of
        // the 3 in "plain".
        EXPECT_EQ(seen.size(), std::min<std::size_t>(c.paths.size(), 1));
        // With a single path the visitor stops at the last good entry, and what status that leaves
        // is not pinned down here. Only "plain" and the two-payload case reach the check.
        if (c.paths.size() > 1) {
            EXPECT_EQ(stopped->walkStatus().error(), Error::Cancelled);
        }
    }
}

}  // namespace
}  // namespace lha
