// Names end to end through UnLha: entries that share a path addressed by position, "*.*" and
// names that hold '*', UTF-16 and other code pages' names extracted exactly and named back.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "lha/codepage.h"
#include "lha/command_text.h"
#include "lha/unlha.h"
#include "support/archive_builder.h"
#include "support/command_run.h"
#include "support/list_text.h"
#include "support/peer_tools.h"
#include "support/write_fixture.h"

namespace {

namespace r = lha::result;
using lha::test::ArchiveBuilder;
using lha::test::Bytes;
using lha::test::EntrySpec;
using lha::test::exists;
using lha::test::listedPaths;
using lha::test::readFile;
using lha::test::storedFile;
using lha::test::TempDir;
using lha::test::toBytes;

using Outcome = lha::test::CommandRun;
// Takes the whole command as one string, so each path with characters special to the command
// language has to go through q() before it is joined in.
constexpr auto run = lha::test::runCommand;

// Meant for paths and names, not for switches: a quoted "-#1" is looked up as a name, so the tests
// append switches bare.
std::string q(const std::string& argument) {
    return lha::quoteArgument(argument);
}

// Built from both iterators, so a zero byte in the file would not cut the text short.
std::string text(const std::string& path) {
    const Bytes bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// A UTF-16LE extended header body from UTF-8 text.
Bytes utf16(const std::string& utf8) {
    // The conversion result is dereferenced without a check, so this helper takes only text that
    // converts.
    const std::string le = *lha::utf8ToUtf16Le(utf8);
    // Two bytes for each unit, low byte first: U+00E4 becomes E4 00.
    return Bytes(le.begin(), le.end());
}

// The ordinary name field gets the fallback bytes and extended header 0x44 gets the exact name, so
// a test can make the two disagree and see which one wins.
EntrySpec withUtf16Name(std::string fallback, const std::string& exact, std::string content) {
    EntrySpec e = storedFile(std::move(fallback), content, 2);
    e.extra.push_back({0x44, utf16(exact), std::nullopt});
    return e;
}

// Positions count from 1 in archive order over the whole archive: the two dup.txt entries are 1
// and 3 because other.txt takes 2.
TEST(EntriesSharingAPath, PositionsAddressEachOne) {
    TempDir dir;
    const std::string archive = dir / "dup.lzh";
    ArchiveBuilder()
        .add(storedFile("dup.txt", "first\n"))
        .add(storedFile("other.txt", "other\n"))
        .add(storedFile("dup.txt", "second\n", 1))
        .writeTo(archive);
    const Outcome list = run("l " + q(archive));
    ASSERT_EQ(list.code, r::kOk);
    EXPECT_NE(list.output.find("\tdup.txt\t1\n"), std::string::npos) << list.output;
    EXPECT_NE(list.output.find("\tdup.txt\t3\n"), std::string::npos) << list.output;

    // Under "-c" the plain name dup.txt would end up with the later entry's text, so finding
    // "first" shows that the position alone chose the entry.
    const Outcome first = run("x -c " + q(archive) + " " + q(dir / "one/") + " -#1");
    ASSERT_EQ(first.code, r::kOk) << first.output;
    EXPECT_EQ(text(dir / "one/dup.txt"), "first\n");
    EXPECT_FALSE(exists(dir / "one/other.txt"));
    // Several positions may be given in one command, in an order other than the archive's.
    EXPECT_EQ(run("t " + q(archive) + " -#3 -#2").code, r::kOk);

    // Position, syntax and quoting errors.
    EXPECT_EQ(run("t " + q(archive) + " -#4").code, r::kNoMatch);
    // "-#4" above is well formed but lies past the three entries, so nothing matches; "-#x" holds
    // no number and is rejected as a command.
    EXPECT_EQ(run("t " + q(archive) + " -#x").code, r::kBadCommand);
    EXPECT_EQ(run("t " + q(archive) + " \"-#1\"").code, r::kNoMatch);  // a name, not a switch
    // "l" does not accept a position, not even one that exists.
    EXPECT_EQ(run("l " + q(archive) + " -#1").code, r::kBadCommand);

    // Deleting the first leaves the second, and the list shows exactly what is left.
    const Outcome d = run("d " + q(archive) + " -#1");
    ASSERT_EQ(d.code, r::kOk) << d.output;
    EXPECT_EQ(listedPaths(run("l " + q(archive)).output),
              (std::vector<std::string>{"other.txt", "dup.txt"}));
    // With one dup.txt left, the plain name is enough to reach it again.
    const Outcome rest = run("x -c " + q(archive) + " " + q(dir / "two/") + " dup.txt");
    ASSERT_EQ(rest.code, r::kOk) << rest.output;
    EXPECT_EQ(text(dir / "two/dup.txt"), "second\n");
    // Positions follow the archive as it is now: after the deletion other.txt is 1 and dup.txt is
    // 2, so 3 no longer exists.
    EXPECT_EQ(run("d " + q(archive) + " -#3").code, r::kNoMatch);
}

TEST(EntriesWithWildcardNames, StarDotStarIsEverythingAndEscapesAreLiteral) {
    TempDir dir;
    const std::string archive = dir / "stars.lzh";
    ArchiveBuilder()
        .add(storedFile("*.*", "stars\n"))
        .add(storedFile("a?.txt", "question\n"))
        .add(storedFile("ab.txt", "plain\n"))
        .writeTo(archive);
    // The pattern goes in unquoted and still means everything, although one entry bears exactly
    // that name.
    const Outcome all = run("x -c " + q(archive) + " " + q(dir / "all/") + " *.*");
    ASSERT_EQ(all.code, r::kOk) << all.output;
    for (const char* name : {"*.*", "a?.txt", "ab.txt"}) EXPECT_TRUE(exists(dir / "all/" + name));

    const Outcome stars = run("x -c " + q(archive) + " " + q(dir / "s/") + " \\u{2A}.\\u{2A}");
    ASSERT_EQ(stars.code, r::kOk) << stars.output;
    EXPECT_TRUE(exists(dir / "s/*.*"));
    EXPECT_FALSE(exists(dir / "s/ab.txt"));
    // 3F is '?'. Read as a wildcard, a?.txt would also match ab.txt.
    const Outcome question = run("x -c " + q(archive) + " " + q(dir / "q/") + " a\\u{3F}.txt");
    ASSERT_EQ(question.code, r::kOk) << question.output;
    EXPECT_TRUE(exists(dir / "q/a?.txt"));
    EXPECT_FALSE(exists(dir / "q/ab.txt"));
}

// Names a Windows tool stored in UTF-16 beside a lossy fallback, or in code page 1252.
TEST(ExactNames, Utf16AndOtherCodePagesExtractAndAreNamedExactly) {
    TempDir dir;
    const std::string archive = dir / "names.lzh";
    EntrySpec western = storedFile("na\xEFve r\xE9sum\xE9.txt", "1252\n", 2);
    western.osId = 'W';
    // The value is little-endian: E4 04 is 0x04E4, which is 1252.
    western.extra.push_back({0x46, {0xE4, 0x04, 0, 0}, std::nullopt});  // code page 1252
    // The CP932 bytes 81 60 decode to U+FF5E in Microsoft's table, so U+301C can come only from
    // the UTF-16 name.
    ArchiveBuilder()
        .add(withUtf16Name("caf_.txt", "caf\u00E9.txt", "utf16\n"))
        // Three names that share one fallback are three files.
        .add(withUtf16Name("_.txt", "\u00E4.txt", "a\n"))
        .add(withUtf16Name("_.txt", "\u00F6.txt", "o\n"))
        .add(withUtf16Name("_.txt", "\u00FC.txt", "u\n"))
        .add(withUtf16Name("\x81\x60.txt", "\u301C.txt", "wave dash\n"))
        .add(western)
        .writeTo(archive);
    const Outcome list = run("l " + q(archive));
    ASSERT_EQ(list.code, r::kOk) << list.output;
    const std::vector<std::string> paths = listedPaths(list.output);
    // Paths are listed in archive order, with each character outside ASCII escaped, so the listing
    // can be typed back as a command.
    EXPECT_EQ(paths, (std::vector<std::string>{"caf\\u{00E9}.txt", "\\u{00E4}.txt", "\\u{00F6}.txt",
                                               "\\u{00FC}.txt", "\\u{301C}.txt",
                                               "na\\u{00EF}ve r\\u{00E9}sum\\u{00E9}.txt"}));
    EXPECT_NE(list.output.find("  caf?.txt "), std::string::npos) << list.output;

    // If the fallback were used, the three "_.txt" entries would land on one file and the last
    // would win; three separate contents prove that the exact names were used.
    const Outcome x = run("x -c " + q(archive) + " " + q(dir / "out/"));
    ASSERT_EQ(x.code, r::kOk) << x.output;
    EXPECT_EQ(text(dir / "out/caf\u00E9.txt"), "utf16\n");
    EXPECT_EQ(text(dir / "out/\u00E4.txt"), "a\n");
    EXPECT_EQ(text(dir / "out/\u00F6.txt"), "o\n");
    EXPECT_EQ(text(dir / "out/\u00FC.txt"), "u\n");
    EXPECT_EQ(text(dir / "out/\u301C.txt"), "wave dash\n");
    EXPECT_EQ(text(dir / "out/na\u00EFve r\u00E9sum\u00E9.txt"), "1252\n");
    // Each listed path names its entry alone.
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const Outcome t = run("t " + q(archive) + " " + q(path));
        EXPECT_EQ(t.code, r::kOk) << t.output;
        // Comparing the whole output, not just the code, catches a path that also matches a second
        // entry.
        EXPECT_EQ(t.output, path + ": OK\n");
    }
}

}  // namespace

void writeText(const std::string& path, const std::string& content) {
    lha::test::writeFile(path, toBytes(content));
}

// "a" over a folder of names CP932 cannot hold, or holds only by look-alike: each is its own
// entry and comes back exactly; names that "x" could not give back are left out, named.
TEST(ExactNames, AddStoresEveryNameExactlyAndLeavesOutWhatCannotComeBack) {
    TempDir dir;
    const std::string tree = dir / "t";
    ASSERT_EQ(::mkdir(tree.c_str(), 0755), 0);
    // Puts a character outside CP932 in a folder's name too, so the folder part of a path is
    // tested as well as the file part.
    ASSERT_EQ(::mkdir((tree + "/d\u00A5").c_str(), 0755), 0);
    // U+2212 with U+FF0D, and U+301C with U+FF5E, are pairs that CP932 tables map to the same
    // code, so either pair would collide if only CP932 were stored. The か with a separate voicing
    // mark must not be composed, and U+1F600 needs two UTF-16 units.
    const std::vector<std::string> stored = {"plain.txt",      "caf\u00E9.txt", "\u2212.txt",
                                             "\uFF0D.txt",     "\u301C.txt",    "\uFF5E.txt",
                                             "\u00A5.txt",     "\u203E.txt",    "\u304B\u3099.txt",
                                             "d\u00A5/in.txt", "\U0001F600.txt"};
    for (const std::string& name : stored) writeText(tree + "/" + name, name + "\n");
    const std::vector<std::string> leftOut = {"line\nfeed.txt", "tab\there.txt", "back\\slash.txt",
                                              "esc\x1B[0m.txt"};
    for (const std::string& name : leftOut) writeText(tree + "/" + name, "odd\n");

    const std::string archive = dir / "names.lzh";
    const Outcome add = run("a " + q(archive) + " " + q(tree));
    // The code reports the names left out, yet the archive is still written with the others, as
    // the listing below confirms.
    EXPECT_EQ(add.code, r::kNameEncoding) << add.output;
    for (const char* shown :
         {"line\\x0Afeed.txt", "tab\\x09here.txt", "back\\u{005C}slash.txt", "esc\\x1B[0m.txt"})
        EXPECT_NE(add.output.find(shown), std::string::npos) << shown << "\n" << add.output;

    const Outcome list = run("l " + q(archive));
    ASSERT_EQ(list.code, r::kOk) << list.output;
    // Eleven files and the folders t and d¥ make 13; a higher count would mean that a left-out
    // name got in, a lower one that two names were merged.
    EXPECT_EQ(listedPaths(list.output).size(), stored.size() + 2) << list.output;  // + 2 folders

    const Outcome x = run("x -c " + q(archive) + " " + q(dir / "out/"));
    ASSERT_EQ(x.code, r::kOk) << x.output;
    // The files are stored under the path the folder was given by, so they come out below "out"
    // followed by the whole of `tree`.
    for (const std::string& name : stored)
        EXPECT_EQ(text(dir / "out" + tree + "/" + name), name + "\n") << name;
    for (const std::string& name : leftOut) EXPECT_FALSE(exists(dir / "out" + tree + "/" + name));

    // A Unicode-aware reader takes the exact names from 0x44/0x45.
    if (!lha::test::onPath("bsdtar")) GTEST_SKIP() << "bsdtar not installed";
    // The skip above returns from the test, so the checks on UnLha's own round trip have already
    // been made when bsdtar is absent.
    ASSERT_EQ(::mkdir((dir / "peer").c_str(), 0755), 0);
    ASSERT_EQ(lha::test::runTool({"bsdtar", "-xf", archive}, dir / "peer"), 0);
    for (const std::string& name : stored) {
        if (name == "\u304B\u3099.txt") continue;  // bsdtar composes it (NFC) when it writes
        EXPECT_EQ(text(dir / "peer" + tree + "/" + name), name + "\n") << name;
    }
}
