// Extraction through the command language: what lands where, what is refused, and what a
// failed entry leaves behind (nothing, and never a damaged existing file).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "common/crc16.h"
#include "lha/command_text.h"
#include "lha/unlha.h"
#include "support/archive_builder.h"

namespace lha {
namespace {

namespace fs = std::filesystem;
using test::ArchiveBuilder;
using test::Bytes;
using test::EntrySpec;
using test::toBytes;

// An archive and a destination inside a scratch folder whose other contents must stay as they
// are: anything written outside `dest` shows up in `outsideEntries()`.
class Extraction : public ::testing::Test {
  protected:
    std::string archive() const { return scratch_ / "a.lzh"; }
    std::string dest() const { return scratch_ / "dest"; }
    // GoogleTest makes a new fixture object for each test, so every test starts with an empty
    // destination.
    void SetUp() override { fs::create_directory(dest()); }

    // Builds the command in the order verb and switches, archive, destination, names. run("x -c",
    // {"f"}) gives x -c, then the three quoted arguments. The slash added to the destination marks
    // it as a folder rather than a name to extract.
    std::int16_t run(const std::string& verbAndSwitches,
                     const std::vector<std::string>& names = {}) {
        std::string command =
            verbAndSwitches + " " + quoteArgument(archive()) + " " + quoteArgument(dest() + "/");
        for (const auto& n : names) command += " " + quoteArgument(n);
        // A test may run several commands; clearing first keeps an earlier message from satisfying
        // a later check.
        output_.clear();
        return UnLha(command, output_);
    }
    // Looks only at the top level of the scratch folder. A write into a folder that a test made
    // there itself does not show, so such a test must check that folder too.
    std::vector<std::string> outsideEntries() const {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(scratch_.path()))
            if (e.path().filename() != "dest" && e.path().filename() != "a.lzh")
                found.push_back(e.path().filename().string());
        return found;
    }
    // The iterator does not follow links to folders, so a link appears as one name without what
    // lies behind it.
    std::vector<std::string> destEntries() const {
        std::vector<std::string> found;
        for (auto it = fs::recursive_directory_iterator(dest());
             it != fs::recursive_directory_iterator(); ++it)
            found.push_back(it->path().lexically_relative(dest()).string());
        // Directory order is unspecified; sorting lets the tests compare with a fixed list.
        std::sort(found.begin(), found.end());
        return found;
    }
    std::string content(const std::string& relative) const {
        const Bytes b = test::readFile(dest() + "/" + relative);
        return std::string(b.begin(), b.end());
    }

    test::TempDir scratch_;
    std::string output_;
};

TEST_F(Extraction, KeepsFoldersAndSelectsByName) {
    ArchiveBuilder()
        .add(test::storedFile("top.txt", "top"))
        .add([] {
            auto s = test::storedFile("deep.txt", "deep");
            // The byte 0xFF ends each folder name, so this stands for a/b/. The literal is split
            // because "\xFFb" would be read as one longer hex escape.
            s.directory =
                "a\xFF"
                "b\xFF";
            return s;
        }())
        .add(test::directoryEntry("empty\xFF"))
        .add(test::directoryEntry("", 0))  // the root folder itself, as level-0 writers store it
        .add(test::directoryEntry(".", 0))
        .writeTo(archive());
    EXPECT_EQ(run("x"), result::kOk) << output_;
    // The two root entries succeed without adding a name of their own.
    EXPECT_EQ(destEntries(),
              (std::vector<std::string>{"a", "a/b", "a/b/deep.txt", "empty", "top.txt"}));
    EXPECT_EQ(content("a/b/deep.txt"), "deep");

    fs::remove_all(dest());
    fs::create_directory(dest());
    // The program's form: one name per command, -c, and a folder with a trailing separator.
    EXPECT_EQ(run("x -c", {"a/b/deep.txt"}), result::kOk) << output_;
    EXPECT_EQ(destEntries(), (std::vector<std::string>{"a", "a/b", "a/b/deep.txt"}));

    // "e" drops the folders; a name that matches nothing fails but the others go on.
    fs::remove_all(dest());
    fs::create_directory(dest());
    // The bare name deep.txt finds a/b/deep.txt here, and the result reports missing.txt even
    // though a file was extracted.
    EXPECT_EQ(run("e", {"deep.txt", "missing.txt"}), result::kNoMatch) << output_;
    EXPECT_EQ(destEntries(), (std::vector<std::string>{"deep.txt"}));
    EXPECT_NE(output_.find("missing.txt"), std::string::npos);
}

TEST_F(Extraction, RefusesUnsafeNamesAndGoesOn) {
    struct Case {
        const char* what;
        std::string name;
        int level;
    };
    // "x/../../evil.txt" enters x, returns to the destination and then climbs above it, so looking
    // at the start of a name is not enough. "C:evil.txt" is refused without any separator, and the
    // last name is refused for its control characters although it would stay inside.
    const std::vector<Case> cases = {
        {"parent", "../evil.txt", 2},
        {"parent in the middle", "x/../../evil.txt", 0},
        {"backslash parent", "..\\evil.txt", 0},
        {"drive letter", "C:evil.txt", 0},
        {"drive letter and backslash", "C:\\evil.txt", 0},
        {"terminal escape", "evil\x1B]2;x\x07.txt", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ArchiveBuilder()
            .add(test::storedFile(c.name, "evil", c.level))
            .add(test::storedFile("good.txt", "good"))
            .writeTo(archive());
        // good.txt comes after the refused entry, so its presence shows that extraction went on;
        // the code still reports the refusal.
        EXPECT_EQ(run("x -c"), result::kUnsafeName) << output_;
        EXPECT_EQ(destEntries(), std::vector<std::string>{"good.txt"});
        EXPECT_TRUE(outsideEntries().empty());
        EXPECT_NE(output_.find("unsafe"), std::string::npos);
        // A leftover good.txt would let the next case pass even if it extracted nothing.
        fs::remove(dest() + "/good.txt");
    }
}

TEST_F(Extraction, SymlinksStayInside) {
    ArchiveBuilder()
        .add(test::symlinkEntry("up", "../"))
        .add(test::symlinkEntry("abs", "/tmp"))
        .add(test::symlinkEntry("fine", "sub/real.txt"))
        .add(test::storedFile("up/escaped.txt", "through the link"))
        .add([] {
            auto s = test::storedFile("real.txt", "real");
            s.directory = "sub\xFF";
            return s;
        }())
        .writeTo(archive());
    // "up" and "abs" are refused for pointing outside. "fine" is accepted although its target
    // comes later in the archive.
    EXPECT_EQ(run("x"), result::kUnsafeName) << output_;
    EXPECT_TRUE(outsideEntries().empty());
    // The refused link leaves a plain folder for the file that was meant to go through it.
    EXPECT_EQ(destEntries(),
              (std::vector<std::string>{"fine", "sub", "sub/real.txt", "up", "up/escaped.txt"}));
    // symlink_status looks at the name itself; following it would let a link to a folder pass as a
    // folder.
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(dest() + "/up")));
    EXPECT_EQ(fs::read_symlink(dest() + "/fine"), "sub/real.txt");
}

TEST_F(Extraction, NeverFollowsSymlinksInTheDestination) {
    fs::create_directory(scratch_ / "victim");
    fs::create_directory_symlink(scratch_ / "victim", dest() + "/sub");
    // The target does not exist, so writing through this link would create target.txt in victim.
    fs::create_symlink(scratch_ / "victim/target.txt", dest() + "/file.txt");
    ArchiveBuilder()
        .add([] {
            auto s = test::storedFile("inner.txt", "x");
            s.directory = "sub\xFF";
            return s;
        }())
        .add(test::storedFile("file.txt", "replaces the link itself"))
        .writeTo(archive());
    // The two links are treated differently: a link in the folder part of a path makes the entry
    // fail, while a link under the entry's own name is replaced.
    EXPECT_EQ(run("x -c"), result::kUnsafeName) << output_;
    // outsideEntries() would report victim itself, which the test made, so the folder's contents
    // are checked instead.
    EXPECT_TRUE(fs::is_empty(scratch_ / "victim"));
    EXPECT_FALSE(fs::is_symlink(dest() + "/file.txt"));
    EXPECT_EQ(content("file.txt"), "replaces the link itself");
}

TEST_F(Extraction, FailedEntriesLeaveNothingAndKeepExistingFiles) {
    EntrySpec badCrc = test::storedFile("kept.txt", "new content");
    // The data is intact and only the stored checksum is wrong, so the fault shows up only once
    // the entire content has been read.
    badCrc.dataCrc = 0x1234;
    EntrySpec corrupt = test::storedFile("corrupt.bin", "");
    corrupt.method = "-lh5-";
    corrupt.packed = Bytes(64, 0xFF);
    // Makes the entry promise 100000 bytes that the 64 packed ones do not decode to.
    corrupt.original = Bytes(100000, 'a');
    EntrySpec unknown = test::storedFile("unknown.bin", "abc");
    unknown.method = "-lhx-";
    EntrySpec lying = test::storedFile("lying.bin", "");
    lying.method = "-lh5-";
    lying.packed = Bytes(4, 0);
    // The field reads 4,294,967,280, 16 bytes short of 4 GiB, and the packed data runs out long
    // before that.
    lying.originalSizeField = 0xFFFFFFF0;  // claims 4 GiB from 4 bytes
    ArchiveBuilder()
        .add(badCrc)
        .add(corrupt)
        .add(unknown)
        .add(lying)
        .add(test::storedFile("ok.txt", "ok"))
        .writeTo(archive());
    // The command below uses "-c", so replacing is allowed: the old text survives only if the new
    // content is kept apart until its checksum has been found to match.
    test::writeFile(dest() + "/kept.txt", toBytes("old content"));

    EXPECT_EQ(run("x -c"), result::kCrcError) << output_;  // the first failure gives the result
    EXPECT_EQ(content("kept.txt"), "old content");
    EXPECT_EQ(destEntries(), (std::vector<std::string>{"kept.txt", "ok.txt"}));  // no temporaries
    for (const char* name : {"kept.txt", "corrupt.bin", "unknown.bin", "lying.bin"})
        EXPECT_NE(output_.find(name), std::string::npos) << name;

    // "t" finds the same failures and writes nothing.
    fs::remove_all(dest());
    fs::create_directory(dest());
    output_.clear();
    // "t" takes no destination, so run() does not fit and the command is built here.
    EXPECT_EQ(UnLha("t " + quoteArgument(archive()), output_), result::kCrcError);
    EXPECT_TRUE(destEntries().empty());
}

// A file of the user's under an entry's name, for a file entry and a link entry alike.
TEST_F(Extraction, ExistingFilesNeedTheReplaceSwitch) {
    ArchiveBuilder()
        .add(test::storedFile("f.txt", "archive"))
        .add(test::symlinkEntry("link.txt", "f.txt"))
        .writeTo(archive());
    test::writeFile(dest() + "/f.txt", toBytes("mine"));
    test::writeFile(dest() + "/link.txt", toBytes("mine too"));
    // Both entries are reported, so the first refusal does not stop the second from being tried.
    EXPECT_EQ(run("x"), result::kCannotWrite);
    EXPECT_NE(output_.find("f.txt: exists"), std::string::npos) << output_;
    EXPECT_NE(output_.find("link.txt: exists"), std::string::npos) << output_;
    EXPECT_EQ(content("f.txt"), "mine");
    struct stat st {};
    // stat() would follow a link to f.txt and report a regular file even if the user's file had
    // been replaced.
    ASSERT_EQ(::lstat((dest() + "/link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the user's file was replaced by the link";
    EXPECT_EQ(content("link.txt"), "mine too");
    EXPECT_EQ(run("x -c"), result::kOk) << output_;
    EXPECT_EQ(content("f.txt"), "archive");
    ASSERT_EQ(::lstat((dest() + "/link.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A file that another program makes under the entry's name while the entry is being written
// is the user's too: without "-c" the finished entry does not replace it.
TEST_F(Extraction, AFileMadeWhileItsEntryIsWrittenIsKept) {
    // 24 MiB, stored uncompressed, gives the writing time to send a report between the first byte
    // and the last.
    Bytes big(24u << 20);
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7 / 5);
    ArchiveBuilder()
        .add(test::storedFile(
            "big.bin", std::string_view(reinterpret_cast<const char*>(big.data()), big.size())))
        .writeTo(archive());
    const std::string path = dest() + "/big.bin";
    bool made = false;
    UnLhaSetProgressCallback([&](const Progress& p) {
        // Strictly between start and end, the entry has passed any check made before writing but
        // is not yet in place. The flag makes the file only once, and returning true lets
        // extraction continue.
        if (!made && p.bytesDone > 0 && p.bytesDone < p.bytesTotal) {
            test::writeFile(path, toBytes("made meanwhile"));
            made = true;
        }
        return true;
    });
    // Reports arrive only while cursor mode is on; the call returns the earlier mode, which is put
    // back below.
    const std::int16_t previous = UnLhaSetCursorMode(1);
    const std::int16_t code = run("x");
    UnLhaSetCursorMode(previous);
    // The callback holds references to this test's locals, so it is removed before an ASSERT can
    // return from the test.
    UnLhaSetProgressCallback({});
    ASSERT_TRUE(made) << "no report came while the entry was written";
    EXPECT_EQ(code, result::kCannotWrite) << output_;
    // The name was free when extraction began, so keeping this text requires a refusal at the
    // moment the finished file is put in place.
    EXPECT_EQ(content("big.bin"), "made meanwhile");
    EXPECT_EQ(destEntries(), std::vector<std::string>{"big.bin"}) << "a temporary file was left";
}

TEST_F(Extraction, RestoresTimeAndPermissionsWithoutSetId) {
    EntrySpec entrySpec = test::storedFile("tool", "#!/bin/sh\n");
    entrySpec.time = 1000000000;
    entrySpec.osId = 'U';
    // Little-endian: ED 0D is 0x0DED, which is octal 06755.
    entrySpec.extra.push_back({0x50, Bytes{0xED, 0x0D}, std::nullopt});  // 06755: set-uid, set-gid
    // A folder stored read-only for everyone: the tests run as root, for whom only the mode
    // bits show whether its owner could still write into it and delete it.
    EntrySpec dir = test::directoryEntry("locked\xFF");
    dir.osId = 'U';
    // 69 41 is 0x4169: the folder type 040000 and the permissions 0551.
    dir.extra.push_back({0x50, Bytes{0x69, 0x41}, std::nullopt});  // 040551
    ArchiveBuilder().add(entrySpec).add(dir).writeTo(archive());
    EXPECT_EQ(run("x"), result::kOk) << output_;
    struct stat st {};
    ASSERT_EQ(::stat((dest() + "/tool").c_str(), &st), 0);
    // The mask keeps the set-id bits in view: 06755 must lose 06000 and come out as exactly 0755.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    EXPECT_EQ(st.st_mtime, 1000000000);
    ASSERT_EQ(::stat((dest() + "/locked").c_str(), &st), 0);
    // 0551 with the owner's write bit 0200 added gives 0751; the bits for group and others stay as
    // stored.
    EXPECT_EQ(st.st_mode & 0777, 0751u);  // owner keeps write access for later commands
}

TEST_F(Extraction, ConvertsNamesToUtf8) {
    ArchiveBuilder()
        .add(test::storedFile("\x93\xFA\x96\x7B.txt", "sjis"))  // 日本.txt
        .add([] {
            auto s = test::storedFile("\xE6\x97\xA5.txt", "utf8");  // 日.txt from a Unix tool
            s.osId = 'U';
            return s;
        }())
        .add([] {
            auto s = test::storedFile("caf\xC3\xA9.txt", "no CP932 form");  // café.txt
            s.osId = 'U';
            return s;
        }())
        .writeTo(archive());
    EXPECT_EQ(run("x"), result::kOk) << output_;
    // The two 日 names come from different encodings, CP932 by default and UTF-8 for the entries
    // marked 'U', yet end in the same one.
    EXPECT_EQ(destEntries(), (std::vector<std::string>{"caf\xC3\xA9.txt", "\xE6\x97\xA5.txt",
                                                       "\xE6\x97\xA5\xE6\x9C\xAC.txt"}));
    // A name in the command is CP932 too.
    fs::remove_all(dest());
    fs::create_directory(dest());
    // 93 FA is 日 in CP932, while the matching entry stores it as E6 97 A5, so names are compared
    // as characters, not as stored bytes.
    EXPECT_EQ(run("x", {"\x93\xFA.txt"}), result::kOk) << output_;
    EXPECT_EQ(destEntries(), std::vector<std::string>{"\xE6\x97\xA5.txt"});
}

TEST_F(Extraction, ReportsProgressWhileCursorModeIsOn) {
    ArchiveBuilder builder;
    // 300 files of 4 bytes each make the 1200 bytes expected at the end.
    for (int i = 0; i < 300; ++i) builder.add(test::storedFile("f" + std::to_string(i), "data"));
    builder.writeTo(archive());
    std::vector<Progress> reports;
    UnLhaSetProgressCallback([&](const Progress& p) {
        reports.push_back(p);
        return true;
    });
    UnLhaSetCursorMode(0);
    EXPECT_EQ(run("x"), result::kOk);
    EXPECT_TRUE(reports.empty());
    // Without "-c", files left from the first run would make the second one fail with
    // kCannotWrite.
    fs::remove_all(dest());
    fs::create_directory(dest());
    // The return value is the mode before the call, here the 0 set above.
    EXPECT_EQ(UnLhaSetCursorMode(1), 0);
    EXPECT_EQ(run("x"), result::kOk);
    UnLhaSetCursorMode(0);
    UnLhaSetProgressCallback({});
    // An ASSERT, because front() and back() below need a report to exist. Three or more means that
    // something was reported between the start and the end.
    ASSERT_GE(reports.size(), 3u);
    EXPECT_EQ(reports.front().entriesDone, 0u);
    EXPECT_EQ(reports.back().entriesDone, 300u);
    EXPECT_EQ(reports.back().entriesTotal, 300u);
    EXPECT_EQ(reports.back().bytesDone, 1200u);
    EXPECT_EQ(reports.back().bytesTotal, 1200u);
}

}  // namespace
}  // namespace lha
