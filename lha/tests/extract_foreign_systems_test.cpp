// Extraction of what other systems' archivers store beside the data: OS/2's folder attributes
// in a file of the folder's name, MacLHA's MacBinary wrapper, and modes whose bits are not Unix
// permissions.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "archive/macbinary.h"
#include "lha/command_text.h"
#include "lha/unlha.h"
#include "support/archive_builder.h"
#include "support/command_run.h"

namespace lha {
namespace {

namespace fs = std::filesystem;
using test::ArchiveBuilder;
using test::Bytes;
using test::EntrySpec;
using test::toBytes;

using Outcome = test::CommandRun;

// Rewrites a.lzh and starts from an empty dest on each call, so a test can run it repeatedly and a
// file found in dest can only come from the latest run. The verb goes into the command unquoted
// and may therefore carry switches, as in "x -mb".
Outcome extract(const test::TempDir& dir, const ArchiveBuilder& archive, const std::string& verb) {
    archive.writeTo(dir / "a.lzh");
    fs::remove_all(dir / "dest");
    fs::create_directory(dir / "dest");
    return test::runCommand(verb + " " + quoteArgument(dir / "a.lzh") + " " +
                            quoteArgument(dir / "dest/"));
}

std::string content(const test::TempDir& dir, const std::string& relative) {
    const Bytes b = test::readFile(dir / ("dest/" + relative));
    return std::string(b.begin(), b.end());
}

// Low byte first, the order in which header fields are stored: 0100640 is 0x81A0 and becomes A0
// 81.
Bytes le16(std::uint16_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)};
}

TEST(ForeignSystems, FolderAttributesFileGivesWayToTheFolder) {
    test::TempDir dir;
    // OS/2 LH/2's order: the attribute file, the folder's contents, then other files.
    const auto archive = ArchiveBuilder()
                             .add(test::storedFile("subdir", "EA DATA", 0))
                             .add(test::storedFile("subdir\\subdir2\\hello.txt", "hello\n", 0))
                             .add(test::storedFile("subdir2", "a file, no folder of this name", 0));
    // The two verbs place the folder's contents differently, but the attribute file has to give
    // way under both.
    for (const char* verb : {"x", "e"}) {
        SCOPED_TRACE(verb);
        const Outcome run = extract(dir, archive, verb);
        EXPECT_EQ(run.code, 0) << run.output;
        EXPECT_NE(run.output.find("subdir: attributes of the folder"), std::string::npos);
        const std::string hello =
            std::string(verb) == "x" ? "subdir/subdir2/hello.txt" : "hello.txt";
        EXPECT_EQ(content(dir, hello), "hello\n");
        // This name begins with "subdir" and equals the last part of subdir/subdir2, so matching
        // folders by prefix or by last component would wrongly drop the file.
        EXPECT_EQ(content(dir, "subdir2"), "a file, no folder of this name");
        // "e" makes no folders, so anything called subdir here would be the attribute file itself.
        if (std::string(verb) == "e") {
            EXPECT_FALSE(fs::exists(dir / "dest/subdir"));
        }
    }
}

// A MacBinary header for a file named "f" with the given fork lengths.
Bytes macBinaryHeader(std::uint32_t data, std::uint32_t resource) {
    // Byte 0 stays zero, byte 1 is the length of the name and the name starts at byte 2.
    Bytes h(128, 0);
    h[1] = 1;
    h[2] = 'f';
    // Fork lengths are stored high byte first: 5000 is 0x1388 and gives 00 00 13 88 at offsets 83
    // to 86. The resource length follows at 87 to 90.
    for (int k = 0; k < 4; ++k) {
        h[83 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(data >> (24 - 8 * k));
        h[87 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(resource >> (24 - 8 * k));
    }
    return h;
}

// Lays out the header, the data, zeros up to the next multiple of 128, then a resource fork of
// zeros that is not padded. "hello" with 300 resource bytes takes 128 + 128 + 300 = 556 bytes;
// empty data takes no block at all.
Bytes wrapped(const std::string& data, std::size_t resource) {
    // Made at its full size and filled: GCC 12 at -O3 takes growing the 128-byte header for a
    // write past its end.
    Bytes out(128 + (data.size() + 127) / 128 * 128 + resource, 0);
    const Bytes header = macBinaryHeader(static_cast<std::uint32_t>(data.size()),
                                         static_cast<std::uint32_t>(resource));
    std::copy(header.begin(), header.end(), out.begin());
    std::copy(data.begin(), data.end(), out.begin() + 128);
    return out;
}

TEST(ForeignSystems, MacBinaryHeadersThatFitTheirForks) {
    struct Case {
        const char* what;
        Bytes stored;
        bool valid;
    };
    // This header and the next differ from an accepted one in a single byte, so that byte alone
    // decides the refusal.
    Bytes nonZeroFirst = wrapped("data", 0);
    nonZeroFirst[0] = 1;
    Bytes longName = wrapped("data", 0);
    // MacBinary names have at most 63 characters, so 64 is the first length out of range.
    longName[1] = 64;
    const std::vector<Case> cases = {
        {"data fork padded", wrapped("hello", 0), true},
        {"with a resource fork", wrapped("hello", 300), true},
        {"empty data fork", wrapped("", 10), true},
        {"first byte not zero", nonZeroFirst, false},
        {"name too long", longName, false},
        {"forks longer than the file", macBinaryHeader(5000, 0), false},
        {"file longer than the forks",
         [] {
             Bytes b = wrapped("hello", 0);
             // The forks end at byte 256 and the file now at 384: one whole surplus block is
             // enough for a refusal.
             b.resize(b.size() + 128);
             return b;
         }(),
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Checks only whether a data fork is found; the bytes taken from it are compared in the
        // extraction test below.
        EXPECT_EQ(macBinaryDataFork(c.stored, c.stored.size()).has_value(), c.valid);
    }
}

TEST(ForeignSystems, MacLhaFilesGiveTheirDataForkUnlessKeptWhole) {
    test::TempDir dir;
    const std::string text = "the data fork\n";
    EntrySpec mac = test::storedFile("wrapped.txt", "", 1);
    mac.packed = wrapped(text, 200);
    mac.osId = 'm';
    // Long enough to hold a header, but its first byte is 'p' and not zero. The system id alone
    // must not cost a file its first 128 bytes.
    EntrySpec notWrapped = test::storedFile("plain.txt", std::string(300, 'p'), 1);
    notWrapped.osId = 'm';
    EntrySpec dos = test::storedFile("dos.bin", "", 1);
    dos.packed = wrapped(text, 0);  // the same bytes from another system stay as they are
    const auto archive = ArchiveBuilder().add(mac).add(notWrapped).add(dos);

    Outcome run = extract(dir, archive, "x");
    EXPECT_EQ(run.code, 0) << run.output;
    // Only the 14 bytes of text remain of the 456 stored.
    EXPECT_EQ(content(dir, "wrapped.txt"), text);
    EXPECT_EQ(content(dir, "plain.txt"), std::string(300, 'p'));
    EXPECT_EQ(test::readFile(dir / "dest/dos.bin"), dos.packed);

    run = extract(dir, archive, "x -mb");
    EXPECT_EQ(run.code, 0) << run.output;
    EXPECT_EQ(test::readFile(dir / "dest/wrapped.txt"), mac.packed);

    // The CRC covers the wrapped bytes: a damaged resource fork writes nothing.
    EntrySpec damaged = mac;
    // The packed bytes are intact; the wrong CRC alone makes the entry count as damaged.
    damaged.dataCrc = 0x1234;
    run = extract(dir, ArchiveBuilder().add(damaged), "x");
    EXPECT_NE(run.code, 0);
    EXPECT_FALSE(fs::exists(dir / "dest/wrapped.txt"));
}

TEST(ForeignSystems, OnlyUnixModesBecomePermissions) {
    test::TempDir dir;
    // The umask belongs to the whole process. It is fixed so that a new file's 0666 becomes 0644
    // on every machine, and put back before the checks, because a failing ASSERT leaves the test
    // at once.
    const mode_t mask = ::umask(022);
    struct Case {
        const char* name;
        std::uint8_t osId;
        std::uint16_t mode;
        mode_t expected;
    };
    // OS-9's 047: owner read, write and execute, public execute; raw it would leave the owner
    // unable to read.
    const std::vector<Case> cases = {
        {"unix.txt", 'U', 0100640, 0640},
        {"os9.txt", 'K', 047, 0644},
        {"os9dir", 'K', 0177677, 0644},
    };
    ArchiveBuilder archive;
    for (const Case& c : cases) {
        EntrySpec s = test::storedFile(c.name, "x", 1);
        s.osId = c.osId;
        // Every case carries the same kind of mode header, so the system id alone tells whether
        // the value is a Unix mode.
        s.extra.push_back({0x50, le16(c.mode), std::nullopt});
        archive.add(s);
    }
    const Outcome run = extract(dir, archive, "x");
    ::umask(mask);
    EXPECT_EQ(run.code, 0) << run.output;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat st {};
        ASSERT_EQ(::stat((dir / ("dest/" + std::string(c.name))).c_str(), &st), 0);
        // The mask drops the file type but keeps the set-id and sticky bits in the comparison.
        EXPECT_EQ(st.st_mode & 07777, c.expected);
    }
}

}  // namespace
}  // namespace lha
