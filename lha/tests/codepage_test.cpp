// The code-page module: exact conversions, the one-way characters of glibc's CP932, the exact
// form's escapes, the look-alike and fallback forms, and paths resolved against real folders.
#include "lha/codepage.h"
#include "lha/system_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/archive_builder.h"

namespace {

using lha::PathProblem;
using lha::test::TempDir;

// The characters glibc converts to CP932 and back to another character, with the CP932
// look-alike each must show as (¥ and ‾ never as a backslash or a tilde).
struct OneWay {
    const char* utf8;
    const char* lookAlike;  // CP932
    const char* escape;
};
const OneWay kOneWay[] = {
    {"\u301C", "\x81\x60", "\\u{301C}"}, {"\u2014", "\x81\x5C", "\\u{2014}"},
    {"\u2212", "\x81\x7C", "\\u{2212}"}, {"\u2016", "\x81\x61", "\\u{2016}"},
    {"\u00A2", "\x81\x91", "\\u{00A2}"}, {"\u00A3", "\x81\x92", "\\u{00A3}"},
    {"\u00AC", "\x81\xCA", "\\u{00AC}"}, {"\u00A5", "\x81\x8F", "\\u{00A5}"},
    {"\u203E", "\x81\x50", "\\u{203E}"},
};

TEST(CodePage, OneWayCharactersAreNeverExact) {
    for (const OneWay& c : kOneWay) {
        SCOPED_TRACE(c.escape);
        const std::string name = std::string("a") + c.utf8 + ".txt";
        EXPECT_FALSE(lha::utf8ToCp932(name));
        EXPECT_FALSE(lha::roundTripsThroughCp932(name));
        EXPECT_EQ(lha::utf8ToCp932Exact(name), std::string("a") + c.escape + ".txt");
        EXPECT_EQ(lha::cp932ExactToUtf8(*lha::utf8ToCp932Exact(name)), name);
        EXPECT_EQ(lha::utf8ToCp932LookAlike(name), std::string("a") + c.lookAlike + ".txt");
        EXPECT_EQ(lha::utf8ToCp932Display(name), std::string("a") + c.lookAlike + ".txt");
        EXPECT_EQ(lha::utf8ToCp932Fallback(name), std::string("a") + c.lookAlike + ".txt");
    }
    // Tag characters: glibc drops them silently.
    EXPECT_FALSE(lha::utf8ToCp932("a\U000E0041b"));
    EXPECT_EQ(lha::utf8ToCp932Display("a\U000E0041b"), "a?b");
}

TEST(CodePage, ExactFormAndItsEscapes) {
    // Exact text round-trips unchanged, including the CP932 characters the one-way ones become.
    for (const char* utf8 : {"plain.txt", "\u8868.txt", "\uFF5E\u2015\uFF0D", "\u30BD"}) {
        auto cp932 = lha::utf8ToCp932Exact(utf8);
        ASSERT_TRUE(cp932);
        EXPECT_FALSE(lha::hasCodePointEscape(*cp932)) << utf8;
        EXPECT_EQ(lha::cp932ExactToUtf8(*cp932), utf8);
    }
    EXPECT_EQ(lha::utf8ToCp932Exact("caf\u00E9 \U0001F600"), "caf\\u{00E9} \\u{1F600}");
    EXPECT_EQ(lha::utf8ToCp932Exact("back\\slash"), "back\\u{005C}slash");
    EXPECT_EQ(lha::cp932ExactToUtf8("\\u{41}\\u{1f600}"), "A\U0001F600");
    // A 0x5C second byte (ソ) never starts an escape, and a lone backslash stays one.
    EXPECT_EQ(lha::cp932ExactToUtf8("\x83\x5Cu{41}"), "\u30BDu{41}");
    EXPECT_EQ(lha::cp932ExactToUtf8("a\\b"), "a\\b");
    for (const char* bad : {"\\u{}", "\\u{D800}", "\\u{110000}", "\\u{0}", "\\u{1234567}",
                            "\\u{0000041}", "\\u{41", "\\u{zz}"})
        EXPECT_FALSE(lha::cp932ExactToUtf8(bad)) << bad;
    EXPECT_FALSE(lha::utf8ToCp932Exact("\xFF"));
    EXPECT_EQ(lha::cp932ExactToDisplay("caf\\u{00E9}\\u{00A5}"), "caf?\x81\x8F");
}

TEST(CodePage, FallbackComposesWhatCp932Holds) {
    EXPECT_EQ(lha::utf8ToCp932Fallback("\u304B\u3099\u30CF\u309A.txt"),
              *lha::utf8ToCp932("\u304C\u30D1.txt"));                   // が パ from NFD
    EXPECT_EQ(lha::utf8ToCp932Fallback("cafe\u0301.txt"), "caf_.txt");  // NFD é: one character
    EXPECT_EQ(lha::utf8ToCp932Fallback("caf\u00E9.txt"), "caf_.txt");
    EXPECT_EQ(lha::utf8ToCp932Fallback("a\\b\xFF"), "a_b_");
}

// Names from Unix tools in EUC-JP reach the characters the EUC-JP standard gives them (as
// iconv's EUC-JP does), in exact CP932 text; the NEC and IBM rows only Microsoft's form holds.
TEST(CodePage, EucJpNamesBecomeTheirCharacters) {
    const std::pair<const char*, const char*> cases[] = {
        {"\xC9\xBD\xBC\xA8.txt", "\x95\x5C\x8E\xA6.txt"},             // 表示, a 0x5C second byte
        {"\xA5\xBD", "\x83\x5C"},                                     // ソ
        {"\xAD\xA1", "\x87\x40"},                                     // ①, NEC's row
        {"\xA1\xC1", "\\u{301C}"},                                    // 〜, not ～
        {"\xA1\xDD", "\\u{2212}"},                                    // −, not －
        {"\xA1\xC2", "\\u{2016}"},                                    // ‖, not ∥
        {"\xA1\xF1\xA1\xF2\xA2\xCC", "\\u{00A2}\\u{00A3}\\u{00AC}"},  // ¢ £ ¬
        {"\xC2\xE8\x31\xA1\xC1\x33\xCF\xC3", "\x91\xE6\x31\\u{301C}\x33\x98\x62"},  // 第1〜3話
        {"\xAD\xA1\xA1\xC1", "\x87\x40\\u{301C}"},  // both forms in one name
        {"\x8E\xB1", "\xB1"},                       // half-width ｱ
        {"plain", "plain"},
    };
    for (const auto& [eucJp, cp932] : cases) {
        SCOPED_TRACE(cp932);
        EXPECT_EQ(lha::eucJpToCp932(eucJp), cp932);
        EXPECT_EQ(lha::cp932ExactToUtf8(cp932), lha::codePageToUtf8(20932, eucJp));
    }
    EXPECT_FALSE(lha::eucJpToCp932("\xA1"));  // a character cut short
}

TEST(CodePage, OtherCodePagesToUtf8) {
    EXPECT_EQ(lha::codePageToUtf8(1252, "na\xEFve r\xE9sum\xE9.txt"),
              "na\u00EFve r\u00E9sum\u00E9.txt");
    EXPECT_EQ(lha::codePageToUtf8(932, "\x95\x5C"), "\u8868");
    // UTF-8 names: an overlong form is no character, least of all the "/" that E0 80 AF spells.
    for (const char* overlong : {"a\xE0\x80\xAFz", "a\xC0\xAFz", "a\xF0\x80\x80\xAFz"}) {
        EXPECT_FALSE(lha::isValidUtf8(overlong)) << overlong;
        EXPECT_FALSE(lha::codePageToUtf8(65001, overlong)) << overlong;
    }
    EXPECT_EQ(lha::utf16LeToUtf8(std::string("\xE4\x00\x41\x00", 4)), "\u00E4A");
    EXPECT_FALSE(lha::utf16LeToUtf8(std::string("\x00\xD8", 2)));  // lone surrogate
    EXPECT_EQ(lha::utf8ToUtf16Le("\u00E4A"), std::string("\xE4\x00\x41\x00", 4));
}

void touch(const std::string& path) {
    std::ofstream(path) << "x";
}

// For each one-way character: a file, a folder and a path made of both, under their system
// names, are reached from their CP932 look-alike forms and give those forms back.
TEST(CodePagePaths, LookAlikeFormsReachExistingNames) {
    TempDir dir;
    for (const OneWay& c : kOneWay) {
        SCOPED_TRACE(c.escape);
        const std::string folder = std::string("d") + c.utf8;
        const std::string file = std::string("f") + c.utf8 + ".lzh";
        ASSERT_EQ(::mkdir((dir / folder).c_str(), 0700), 0);
        touch(dir / folder + "/" + file);
        const std::string cp932 = dir.path() + "/d" + c.lookAlike + "/f" + c.lookAlike + ".lzh";
        auto system = lha::systemPathFromCp932(cp932);
        ASSERT_TRUE(system) << lha::describePathProblem(system);
        EXPECT_EQ(system.path, dir / folder + "/" + file);
        auto back = lha::cp932PathFromSystem(system.path, false);
        ASSERT_TRUE(back) << lha::describePathProblem(back);
        EXPECT_EQ(back.path, cp932);
        // A name about to be created takes the standard mapping, and an escape is exact.
        EXPECT_EQ(lha::systemPathFromCp932(dir.path() + "/new" + c.lookAlike).path,
                  dir.path() + "/new" + *lha::cp932ToUtf8(c.lookAlike));
        EXPECT_EQ(lha::systemPathFromCp932(dir.path() + "/new" + c.escape).path,
                  dir.path() + "/new" + c.utf8);
        // Going in, a name that does not exist yet keeps its exact form, or fails.
        EXPECT_EQ(lha::cp932PathFromSystem(dir.path() + "/new" + c.utf8, true).path,
                  dir.path() + "/new" + c.escape);
        EXPECT_EQ(lha::cp932PathFromSystem(dir.path() + "/new" + c.utf8, false).problem,
                  PathProblem::Unrepresentable);
    }
}

TEST(CodePagePaths, TwoNamesWithOneFormAreAmbiguous) {
    TempDir dir;
    touch(dir / "\u2212.txt");  // −
    touch(dir / "\uFF0D.txt");  // －
    auto system = lha::systemPathFromCp932(dir.path() + "/\x81\x7C.txt");
    EXPECT_EQ(system.problem, PathProblem::Ambiguous);
    EXPECT_NE(lha::describePathProblem(system).find("ambiguous name: "), std::string::npos);
    // Each is still reached through its own exact form, and comes in as that form.
    for (const char* name : {"\u2212.txt", "\uFF0D.txt"}) {
        auto in = lha::cp932PathFromSystem(dir / name, true);
        ASSERT_TRUE(in);
        EXPECT_TRUE(lha::hasCodePointEscape(in.path)) << in.path;
        EXPECT_EQ(lha::systemPathFromCp932(in.path).path, dir / name);
        EXPECT_EQ(lha::cp932PathFromSystem(dir / name, false).problem, PathProblem::Ambiguous);
    }
}

TEST(CodePagePaths, NamesOutsideCp932AndInvalidBytes) {
    TempDir dir;
    EXPECT_EQ(lha::cp932PathFromSystem(dir / "caf\u00E9", false).problem,
              PathProblem::Unrepresentable);
    auto in = lha::cp932PathFromSystem(dir / "caf\u00E9/back\\slash", true);
    ASSERT_TRUE(in);
    EXPECT_EQ(in.path, *lha::utf8ToCp932Exact(dir.path()) + "/caf\\u{00E9}/back\\u{005C}slash");
    EXPECT_EQ(lha::systemPathFromCp932(in.path).path, dir / "caf\u00E9/back\\slash");
    EXPECT_EQ(lha::cp932PathFromSystem(dir / "bad\xFF", true).problem, PathProblem::Invalid);
    EXPECT_EQ(lha::systemPathFromCp932("a/\\u{}").problem, PathProblem::Invalid);
    // Separators: '\' outside a CP932 character separates, a 0x5C second byte does not.
    EXPECT_EQ(lha::systemPathFromCp932("a\\b/\x95\x5C").path, "a/b/\u8868");
    EXPECT_EQ(lha::systemPathFromCp932("/").path, "/");
    EXPECT_EQ(lha::systemPathFromCp932("\\u{D55C}/x").path, "\uD55C/x");  // an escape is no root
    EXPECT_EQ(lha::cp932PathFromSystem("out/", false).path, "out/");
}

}  // namespace
