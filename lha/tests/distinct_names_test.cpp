// Names that look alike or answer to one another stay apart: "a" replaces only the entry of the
// same exact name, a system path reaches the very file it names (through the tool as a shell
// passes it), stored names that are not text are extracted under their fallback name, EUC-JP
// names read as the standard has them, and a folder entry "doc/" and a file "doc" are each
// addressed alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>
#include <vector>

#include "common/utf8.h"
#include "lha/codepage.h"
#include "lha/command_text.h"
#include "lha/system_path.h"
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
using lha::test::directoryEntry;
using lha::test::EntrySpec;
using lha::test::exists;
using lha::test::listedPaths;
using lha::test::readFile;
using lha::test::storedFile;
using lha::test::TempDir;
using lha::test::writeFile;
using Names = std::set<std::string>;
constexpr auto run = lha::test::runCommand;

std::string q(const std::string& argument) {
    return lha::quoteArgument(argument);
}

std::string text(const std::string& path) {
    const Bytes bytes = readFile(path);
    return std::string(bytes.begin(), bytes.end());
}

std::string operator/(const std::string& folder, std::string_view name) {
    return folder + "/" + std::string(name);
}

std::string exact(const std::string& utf8) {
    return lha::utf8ToCp932Exact(utf8).value();
}

// Every character beyond ASCII as its \u{X} escape.
std::string allEscaped(const std::string& utf8) {
    std::string out;
    const std::vector<char32_t> points = lha::decodeUtf8(utf8).value();
    for (const char32_t cp : points)
        out += cp < 0x80 ? std::string(1, static_cast<char>(cp)) : lha::codePointEscape(cp);
    return out;
}

// The names (without their folders) of the entries a list of the archive (a system path)
// shows, a folder's with its '/'.
Names listedNames(const std::string& archive) {
    Names names;
    const std::string cp932 = lha::cp932PathFromSystem(archive, true).path;
    for (std::string path : listedPaths(run("l " + q(cp932)).output)) {
        const bool folder = path.size() > 1 && path.back() == '/';
        if (folder) path.pop_back();
        names.insert(path.substr(path.rfind('/') + 1) + (folder ? "/" : ""));
    }
    return names;
}

// A name, then one that only looks like it (or shares its fallback bytes): the second "a" keeps
// the first entry, whichever way the second file is named.
TEST(DistinctNames, AddReplacesOnlyTheEntryOfTheSameExactName) {
    const std::pair<const char*, const char*> pairs[] = {
        {"caf\u00E9.txt", "caf_.txt"},   // é has no CP932 form: its fallback is "_"
        {"\U0001F600.txt", "_.txt"},     // 😀
        {"\uD55C\uAD6D.txt", "__.txt"},  // 한국
        {"\u301C.txt", "\uFF5E.txt"},    // 〜, stored beside its CP932 form ～
        {"\u2212.txt", "\uFF0D.txt"},    // − －
        {"\u2014.txt", "\u2015.txt"},    // — ―
        {"\u00A2.txt", "\uFFE0.txt"},    // ¢ ￠
        {"\uFF5E.txt", "\u301C.txt"},    // and the other way round
    };
    enum class Way { ExactText, AllEscaped, Folder };
    for (const auto& [first, second] : pairs) {
        for (const Way way : {Way::ExactText, Way::AllEscaped, Way::Folder}) {
            SCOPED_TRACE(exact(first) + " then " + exact(second) + " way " +
                         std::to_string(static_cast<int>(way)));
            TempDir dir;
            const std::string archive = dir / "y.lzh";
            lha::test::makeDirs(dir / "s");
            writeFile(dir / "s" / first, "first\n");
            ASSERT_EQ(run("a " + q(archive) + " " + q(exact(dir / "s" / first))).code, r::kOk);
            ::unlink((dir / "s" / first).c_str());
            writeFile(dir / "s" / second, "second\n");
            const std::string named = way == Way::ExactText    ? exact(dir / "s" / second)
                                      : way == Way::AllEscaped ? dir / "s" / allEscaped(second)
                                                               : dir / "s";
            const auto added = run("a " + q(archive) + " " + q(named));
            ASSERT_EQ(added.code, r::kOk) << added.output;
            Names expected{exact(first), exact(second)};
            if (way == Way::Folder) expected.insert("s/");
            EXPECT_EQ(listedNames(archive), expected);
        }
    }
}

#ifdef UNLHA_PATH
// A path that names one of two CP932 twins, as a shell passes it to the tool, reaches that one;
// a new name beside its twin creates exactly that name.
TEST(DistinctNames, TheToolReachesTheTwinItIsGiven) {
    const std::pair<const char*, const char*> twins[] = {
        {"\uFF5E", "\u301C"},  // ～ 〜
        {"\uFF0D", "\u2212"},  // － −
        {"\u2015", "\u2014"},  // ― —
        {"\u2225", "\u2016"},  // ∥ ‖
        {"\uFFE0", "\u00A2"},  // ￠ ¢
        {"\uFFE1", "\u00A3"},  // ￡ £
        {"\uFFE2", "\u00AC"},  // ￢ ¬
    };
    const auto tool = [](const std::vector<std::string>& args, const std::string& dir) {
        return lha::test::runUnlha(args, dir);
    };
    for (const auto& [cp932Form, twin] : twins) {
        SCOPED_TRACE(exact(twin));
        TempDir dir;
        const std::string form = std::string(cp932Form) + ".txt",
                          other = twin + std::string(".txt");
        writeFile(dir / form, "form\n");
        writeFile(dir / other, "twin\n");
        for (const std::string& name : {form, other}) {
            const auto added = tool({"a", "m-" + name + ".lzh", name}, dir.path());
            ASSERT_EQ(added.code, r::kOk) << added.output;
            EXPECT_EQ(listedNames(dir / ("m-" + name + ".lzh")), Names{exact(name)});
        }
        const auto both = tool({"a", "both.lzh", form, other}, dir.path());
        ASSERT_EQ(both.code, r::kOk) << both.output;
        EXPECT_EQ(listedNames(dir / "both.lzh"), (Names{exact(form), exact(other)}));

        // Only the twin exists: the archive and the destination named are new ones.
        writeFile(dir / "h.txt", "h\n");
        const std::string twinArchive = dir / (twin + std::string("new.lzh"));
        ASSERT_EQ(tool({"a", twin + std::string("new.lzh"), "h.txt"}, dir.path()).code, r::kOk);
        const Bytes twinBytes = readFile(twinArchive);
        ASSERT_EQ(tool({"a", cp932Form + std::string("new.lzh"), "both.lzh"}, dir.path()).code,
                  r::kOk);
        EXPECT_EQ(readFile(twinArchive), twinBytes);
        EXPECT_EQ(listedNames(dir / (cp932Form + std::string("new.lzh"))), Names{"both.lzh"});
        lha::test::makeDirs(dir / (twin + std::string("out")));
        const auto x =
            tool({"x", "-c", twin + std::string("new.lzh"), cp932Form + std::string("out/")},
                 dir.path());
        ASSERT_EQ(x.code, r::kOk) << x.output;
        EXPECT_EQ(text(dir / (cp932Form + std::string("out/h.txt"))), "h\n");
        EXPECT_FALSE(exists(dir / (twin + std::string("out/h.txt"))));
    }
    // The library's own CP932 text still may mean either: that one is ambiguous.
    TempDir dir;
    writeFile(dir / "\uFF5E.txt", "form\n");
    writeFile(dir / "\u301C.txt", "twin\n");
    EXPECT_EQ(run("a " + q(dir / "m.lzh") + " " + q(dir / "\x81\x60.txt")).code, r::kAmbiguousName);
    EXPECT_FALSE(exists(dir / "m.lzh"));
}
#endif

// Stored names that are not text in their code page (Latin-1 from a Java tool or a level-0
// writer, bytes no code page holds): listed, named and extracted under their fallback form.
TEST(DistinctNames, NamesThatAreNotTextExtractUnderTheirFallbackForm) {
    TempDir dir;
    const std::string archive = dir / "bytes.lzh";
    EntrySpec java = storedFile("caf\xE9.txt", "java\n", 2);
    java.osId = 'J';
    ArchiveBuilder()
        .add(java)
        .add(storedFile("r\xE9sum\xE9.txt", "level 0\n", 0))
        .add(storedFile("\x80\x81\xFD.txt", "bytes\n", 1))
        .add(storedFile("100%\xE9.txt", "percent\n", 2))
        .add(storedFile("100%.txt", "valid\n", 2))
        .writeTo(archive);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"caf%E9.txt", "java\n"},     {"r\xE9sum%E9.txt", "level 0\n"},  // E9 73 is a CP932 kanji
        {"%80%81%FD.txt", "bytes\n"}, {"100%25%E9.txt", "percent\n"},
        {"100%.txt", "valid\n"},  // a name that is text keeps its '%'
    };
    const auto list = run("l " + q(archive));
    ASSERT_EQ(list.code, r::kOk) << list.output;
    std::vector<std::string> names;
    for (const auto& [name, content] : expected) names.push_back(name);
    EXPECT_EQ(listedPaths(list.output), names);
    EXPECT_NE(list.output.find("  caf%E9.txt "), std::string::npos) << list.output;

    const auto x = run("x -c " + q(archive) + " " + q(dir / "out/"));
    ASSERT_EQ(x.code, r::kOk) << x.output;
    for (const auto& [name, content] : expected)
        EXPECT_EQ(text(dir / "out" / lha::cp932ExactToUtf8(name).value()), content);
    EXPECT_NE(x.output.find("caf%E9.txt: extracted (the stored name is not text"),
              std::string::npos)
        << x.output;
    EXPECT_NE(x.output.find("100%.txt: extracted\n"), std::string::npos) << x.output;

    // Selected by position, by the fallback name and by the stored bytes.
    const auto third = run("x -c " + q(archive) + " " + q(dir / "third/") + " -#3");
    ASSERT_EQ(third.code, r::kOk) << third.output;
    EXPECT_EQ(text(dir / "third/%80%81%FD.txt"), "bytes\n");
    for (const char* name : {"caf%E9.txt", "caf\xE9.txt"})
        EXPECT_EQ(run("t " + q(archive) + " " + q(name)).output, "caf%E9.txt: OK\n");
}

// jlha, asked for no UTF-8, writes a name outside its code page as Latin-1 bytes.
TEST(DistinctNames, JlhasLatin1NameExtractsUnderItsFallbackForm) {
    if (!lha::test::onPath("jlha")) GTEST_SKIP() << "jlha not installed";
    TempDir dir;
    lha::test::makeDirs(dir / "in");
    writeFile(dir / "in/caf\u00E9.txt", "jlha\n");
    ASSERT_EQ(lha::test::runTool({"jlha", "a", dir / "j.lzh", "caf\u00E9.txt"}, dir / "in"), 0);
    const auto x = run("x " + q(dir / "j.lzh") + " " + q(dir / "out/"));
    ASSERT_EQ(x.code, r::kOk) << x.output;
    EXPECT_EQ(text(dir / "out/caf%E9.txt"), "jlha\n");
}

// A Unix tool's EUC-JP names extract as the EUC-JP standard reads them: 第1〜3話, not 第1～3話.
TEST(DistinctNames, EucJpNamesExtractAsTheStandardReadsThem) {
    TempDir dir;
    const std::string archive = dir / "euc.lzh";
    EntrySpec unix = storedFile("\xC2\xE8\x31\xA1\xC1\x33\xCF\xC3.txt", "wave\n", 1);
    unix.osId = 'U';
    ArchiveBuilder().add(unix).writeTo(archive);
    const auto x = run("x -c " + q(archive) + " " + q(dir / "out/"));
    ASSERT_EQ(x.code, r::kOk) << x.output;
    EXPECT_EQ(text(dir / "out/\u7B2C1\u301C3\u8A71.txt"), "wave\n");
    EXPECT_FALSE(exists(dir / "out/\u7B2C1\uFF5E3\u8A71.txt"));
}

// A folder entry "doc/" and a file "doc": each name reaches its own entry only.
TEST(DistinctNames, AFolderEntryAndAFileOfOneNameAreEachAddressedAlone) {
    TempDir dir;
    const std::string archive = dir / "doc.lzh";
    ArchiveBuilder()
        .add(directoryEntry("doc"))
        .add(storedFile("doc", "file\n"))
        .add(storedFile("other.txt", "other\n"))
        .writeTo(archive);
    ASSERT_EQ(listedPaths(run("l " + q(archive)).output),
              (std::vector<std::string>{"doc/", "doc", "other.txt"}));
    struct Case {
        const char* name;
        std::vector<std::string> left;  // after "d"
    };
    for (const Case& c : {Case{"doc/", {"doc", "other.txt"}}, Case{"doc", {"doc/", "other.txt"}},
                          Case{"doc\\", {"doc", "other.txt"}}}) {
        SCOPED_TRACE(c.name);
        const std::string copy = dir / "copy.lzh";
        writeFile(copy, readFile(archive));
        const auto d = run("d " + q(copy) + " / " + q(c.name));
        ASSERT_EQ(d.code, r::kOk) << d.output;
        EXPECT_EQ(listedPaths(run("l " + q(copy)).output), c.left);
    }
    const auto file = run("x -c " + q(archive) + " " + q(dir / "f/") + " doc");
    ASSERT_EQ(file.code, r::kOk) << file.output;
    EXPECT_EQ(text(dir / "f/doc"), "file\n");
    const auto folder = run("x -c " + q(archive) + " " + q(dir / "g/") + " doc/");
    ASSERT_EQ(folder.code, r::kOk) << folder.output;
    struct stat st {};
    ASSERT_EQ(::stat((dir / "g/doc").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Where only a folder entry has the name, the name without '/' still reaches it; a file
    // is never reached as a folder.
    EXPECT_EQ(run("t " + q(archive) + " other.txt/").code, r::kNoMatch);
}

}  // namespace
