// "d": which entries go, that the others stay byte for byte, and that refusals change nothing.
#include "command/writing_verbs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "archive/archive_reader.h"
#include "support/archive_builder.h"
#include "support/write_fixture.h"

namespace {

using namespace lha::test;

// An archive of a.txt, dir1/same.txt, b.txt, dir2/same.txt, c.txt (stored relative).
class DeleteEntries : public ::testing::Test {
  protected:
    void SetUp() override {
        makeDirs(dir / "dir1");
        makeDirs(dir / "dir2");
        // The last argument of textBytes is the length of the name, so a.txt, b.txt and c.txt are
        // all made with 5 and the two same.txt files with 13.
        for (const char* name : {"a.txt", "dir1/same.txt", "b.txt", "dir2/same.txt", "c.txt"})
            writeFile(dir / name,
                      textBytes(3000, static_cast<std::uint32_t>(std::string(name).size())));
        char cwd[4096];
        ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
        // The names are handed over relative, so the working directory has to be the temporary
        // folder while they are added.
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
        lha::CommandOutput output;
        // The result is held in r and checked only after the return to the old folder: a failing
        // ASSERT leaves SetUp at once and would strand the process in the temporary folder.
        auto r = lha::addToArchive(
            archive, {"a.txt", "dir1/same.txt", "b.txt", "dir2/same.txt", "c.txt"}, {}, output);
        ASSERT_EQ(::chdir(cwd), 0);
        ASSERT_EQ(r, 0) << output.text();
    }
    std::int16_t remove(const std::vector<std::string>& names) {
        lha::CommandOutput output;
        return lha::deleteFromArchive(archive, names, output);
    }
    // The raw bytes of each entry by path.
    std::map<std::string, std::vector<std::uint8_t>> rawEntries() {
        std::map<std::string, std::vector<std::uint8_t>> out;
        auto reader = lha::ArchiveReader::open(archive);
        EXPECT_TRUE(reader.ok());
        // EXPECT_TRUE does not leave the function, and ASSERT_TRUE cannot be used in one that
        // returns a value, so an archive that does not open gives an empty map here.
        if (!reader) return out;
        for (const auto& e : reader->entries()) {
            // The slice runs from the first header byte to the end of the entry, so a changed
            // header shows as well as changed data. The offset itself is not kept: an entry that
            // only moved forward still compares equal.
            out[e.path] = reader->read(e.headerOffset, e.end() - e.headerOffset);
        }
        return out;
    }
    TempDir dir;
    std::string archive = dir / "x.lzh";
};

TEST_F(DeleteEntries, FirstMiddleAndLastGoAndTheRestIsCopiedUnchanged) {
    auto original = rawEntries();
    const std::vector<std::string> cases[] = {
        {"a.txt"}, {"b.txt"}, {"c.txt"}, {"dir2/same.txt"}, {"a.txt", "c.txt"}};
    auto pristine = readFile(archive);
    for (const auto& names : cases) {
        SCOPED_TRACE(names.back());
        // Each round needs all five entries again, since the one before has removed some.
        writeFile(archive, pristine);
        ASSERT_EQ(remove(names), 0);
        auto after = rawEntries();
        // Holds because each name in the cases matches exactly one entry: a.txt with c.txt leaves
        // 5 - 2 = 3.
        EXPECT_EQ(after.size(), original.size() - names.size());
        for (const auto& [path, bytes] : original) {
            bool gone = std::find(names.begin(), names.end(), path) != names.end();
            EXPECT_EQ(after.count(path), gone ? 0u : 1u) << path;
            if (!gone) {
                EXPECT_EQ(after[path], bytes) << path;
            }
        }
        decodeArchive(archive);  // still a clean archive, CRCs intact
        auto bytes = readFile(archive);
        EXPECT_EQ(bytes.back(), 0) << "end marker";
    }
}

TEST_F(DeleteEntries, RefusalsLeaveTheArchiveByteIdentical) {
    auto before = readFile(archive);
    struct Case {
        std::vector<std::string> names;
        std::int16_t expected;
    };
    // One name without a match refuses the whole command: a.txt exists, yet it stays when
    // nothing.txt is asked for beside it. An empty list is a bad command, not a request to delete
    // nothing.
    const Case cases[] = {
        {{"nothing.txt"}, lha::result::kNoMatch},
        {{"a.txt", "nothing.txt"}, lha::result::kNoMatch},
        {{"same.txt"}, lha::result::kAmbiguousName},  // by file name, in two folders
        {{}, lha::result::kBadCommand},
    };
    for (const auto& c : cases) {
        // back() on an empty vector is undefined, and the last case has no names.
        SCOPED_TRACE(c.names.empty() ? "(none)" : c.names.back());
        EXPECT_EQ(remove(c.names), c.expected);
        EXPECT_EQ(readFile(archive), before);
    }
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
}

TEST_F(DeleteEntries, ThroughTheCommandTextTheFolderArgumentChangesNothing) {
    std::string out;
    EXPECT_EQ(unlha("d " + archive + " /somewhere/else/ b.txt", &out), 0) << out;
    EXPECT_EQ(rawEntries().count("b.txt"), 0u);
    EXPECT_EQ(rawEntries().size(), 4u);
    // The viewer's form: a backslash folder argument, then the name.
    EXPECT_EQ(unlha("d " + archive + " \\ c.txt", &out), 0) << out;
    // Both deletions work on the same archive: five entries, then four without b.txt, then three
    // without c.txt.
    EXPECT_EQ(rawEntries().size(), 3u);
}

TEST_F(DeleteEntries, ADamagedArchiveIsNotRewritten) {
    // Rewriting would keep the good entries and silently drop whatever follows the damage.
    auto bytes = readFile(archive);
    bytes.resize(bytes.size() - 500);  // the last entry's data runs past the end now
    writeFile(archive, bytes);
    EXPECT_EQ(remove({"a.txt"}), lha::result::kBrokenArchive);
    EXPECT_EQ(readFile(archive), bytes);
    writeFile(dir / "new.txt", "new\n");
    lha::CommandOutput output;
    // Adding rewrites the archive as deleting does, so it has to refuse the same damage and leave
    // the shortened bytes as they are.
    EXPECT_EQ(lha::addToArchive(archive, {dir / "new.txt"}, {}, output),
              lha::result::kBrokenArchive);
    EXPECT_EQ(readFile(archive), bytes);
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
}

TEST_F(DeleteEntries, DeletingEverythingLeavesAnEmptyArchive) {
    // The pattern reaches into folders: dir1/same.txt and dir2/same.txt have to go too, or more
    // than the end marker would remain.
    ASSERT_EQ(remove({"*"}), 0);
    EXPECT_EQ(readFile(archive), std::vector<std::uint8_t>{0});
}

// "*" gives back whole characters when it backtracks: "*A.txt" does not end inside the
// two-byte "\x83\x41" (katakana A, whose second byte is "A").
TEST(DeleteByWildcard, StarBacktracksOverWholeCp932Characters) {
    TempDir dir;
    const std::string archive = dir / "K.LZH";
    ArchiveBuilder()
        .add(storedFile("\x83\x41.txt", "katakana a\n"))
        .add(storedFile("xA.txt", "latin\n"))
        .add(storedFile("\x82\xA0\x83\x41.txt", "hiragana and katakana\n"))
        .writeTo(archive);
    std::string out;
    // Compared byte by byte, all three names end in "A.txt"; compared by characters, only xA.txt
    // does, so it alone may go.
    ASSERT_EQ(unlha("d \"" + archive + "\" \"*A.txt\"", &out), 0) << out;
    std::vector<std::string> left;
    auto reader = lha::ArchiveReader::open(archive);
    ASSERT_TRUE(reader.ok());
    for (const auto& e : reader->entries()) left.push_back(e.path);
    EXPECT_EQ(left, (std::vector<std::string>{"\x83\x41.txt", "\x82\xA0\x83\x41.txt"})) << out;
}

}  // namespace
