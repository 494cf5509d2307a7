// The path rules with their backslash examples and the same cases with "/".
#include <gtest/gtest.h>
#include <lha/codepage.h>

#include <string>

#include "app/form1.h"
#include "operations/path_rules.h"
#include "support/fake_platform.h"
#include "support/fake_window.h"

namespace mokuren {
namespace {

// The backslash example turned into its "/" form.
std::string slashed(std::string text) {
    // Any 0x5C byte is changed, even the second byte of a double-byte character, so only ASCII
    // rows go through here.
    for (char& c : text)
        if (c == '\\') c = '/';
    return text;
}

// Rows use backslashes; tests of both separators turn input and expected with slashed for the "/"
// round, so one row serves twice.
struct PathCase {
    std::string input;
    std::string expected;
};

TEST(PathRules, StripBackslashChangesTheVariableItself) {
    // At most one separator goes: a path ending in two keeps the first, and a path that is a lone
    // separator becomes empty.
    const PathCase cases[] = {
        {"C:\\", "C:"}, {"C:\\WORK", "C:\\WORK"}, {"", ""}, {"\\", ""}, {"C:\\\\", "C:\\"},
    };
    for (const auto& c : cases) {
        for (char sep : {'\\', '/'}) {
            // StripBackslash edits its argument, so each round works on a copy and leaves the row
            // intact for the next separator.
            std::string input = sep == '\\' ? c.input : slashed(c.input);
            const std::string expected = sep == '\\' ? c.expected : slashed(c.expected);
            SCOPED_TRACE(input);
            EXPECT_EQ(StripBackslash(input, sep), expected);
            EXPECT_EQ(input, expected);
        }
    }
}

TEST(PathRules, StripBackslashKeepsTheSecondByteOfADoubleByteCharacter) {
    // "表" is 0x95 0x5C in CP932: its second byte is not a backslash.
    std::string path = "C:\\\x95\x5C";
    EXPECT_EQ(StripBackslash(path, '\\'), "C:\\\x95\x5C");
    // A real backslash after a double-byte character is removed.
    path = "C:\\\x95\x5C\\";
    EXPECT_EQ(StripBackslash(path, '\\'), "C:\\\x95\x5C");
    // A lead byte that ends the text is a character of its own.
    path = "\x95\\";
    // 0x95 pairs with the 0x5C behind it, so the last byte is half of a character and the text
    // comes back whole. Looking at the last byte alone would cut it in two.
    EXPECT_EQ(StripBackslash(path, '\\'), "\x95\\");
    path = "a\x95\\";
    EXPECT_EQ(StripBackslash(path, '\\'), "a\x95\\");
}

// The lead-byte ranges end at 0x9F and 0xFC and start again at 0xE0: a lead byte just before
// the final "/" takes it as its second byte, any other byte leaves it a separator.
TEST(PathRules, LeadByteRangesDecideWhetherTheLastSlashIsASeparator) {
    // Each border is tested from both sides. With 0x81 the path "/home/a", 0x81, "/" stays whole;
    // with 0x80 it loses its final slash.
    const std::pair<unsigned char, bool> bytes[] = {
        {0x80, false}, {0x81, true}, {0x9F, true}, {0xA0, false},
        {0xDF, false}, {0xE0, true}, {0xFC, true}, {0xFD, false},
    };
    for (const auto& [byte, lead] : bytes) {
        SCOPED_TRACE(static_cast<int>(byte));
        EXPECT_EQ(lha::isCp932LeadByte(byte), lead);
        const std::string kept = std::string("/home/a") + static_cast<char>(byte) + "/";
        std::string path = kept;
        EXPECT_EQ(StripBackslash(path, '/'), lead ? kept : kept.substr(0, kept.size() - 1));
    }
}

TEST(PathRules, FolderOfAndFolderSlash) {
    // A text with no separator counts as the folder and gets one: "A.LZH" gives "A.LZH\". A root
    // keeps its own, so "C:\A.LZH" gives "C:\" while "C:\WORK\A.LZH" gives "C:\WORK".
    const PathCase folderOf[] = {
        {"C:\\WORK\\A.LZH", "C:\\WORK"},
        {"C:\\A.LZH", "C:\\"},
        {"C:\\WORK\\", "C:\\WORK"},
        {"\\A.LZH", "\\"},
        {"A.LZH", "A.LZH\\"},
        {"", "\\"},
    };
    // Every expected value ends in exactly one separator: a root, which FolderOf already returns
    // with one, must not get a second.
    const PathCase folderSlash[] = {
        {"C:\\WORK\\SUB\\A.LZH", "C:\\WORK\\SUB\\"},
        {"C:\\A.LZH", "C:\\"},
        {"A.LZH", "A.LZH\\"},
        {"", "\\"},
        {"C:\\WORK\\A.LZH", "C:\\WORK\\"},
    };
    for (char sep : {'\\', '/'}) {
        auto form = [sep](const std::string& s) { return sep == '\\' ? s : slashed(s); };
        for (const auto& c : folderOf) {
            SCOPED_TRACE(form(c.input));
            EXPECT_EQ(FolderOf(form(c.input), sep), form(c.expected));
        }
        for (const auto& c : folderSlash) {
            SCOPED_TRACE(form(c.input));
            EXPECT_EQ(FolderSlash(form(c.input), sep), form(c.expected));
        }
    }
    // This platform's default separator.
    EXPECT_EQ(FolderSlash("/home/user/a.lzh"), "/home/user/");
    EXPECT_EQ(FolderSlash("/a.lzh"), "/");
}

TEST(PathRules, InFolderMakesARelativePathWholeOnce) {
    // A folder that already ends in "/" gets no second one, and a path that starts with "/" is
    // returned without the folder.
    const struct {
        std::string folder, path, expected;
    } cases[] = {
        {"/home/user", "a.lzh", "/home/user/a.lzh"},
        {"/home/user/", "sub/a.lzh", "/home/user/sub/a.lzh"},
        {"/", "a.lzh", "/a.lzh"},
        {"/home/user", "/srv/a.lzh", "/srv/a.lzh"},
        {"", "a.lzh", "a.lzh"},  // an unknown folder is not the root
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder + " " + c.path);
        EXPECT_EQ(inFolder(c.folder, c.path), c.expected);
    }
}

TEST(PathRules, EntryNameTrimsTheNameColumn) {
    // The name column is the first 12 bytes, trimmed at both ends. In the last row a space, two
    // double-byte characters, a space and "X" take 7 bytes and five spaces fill up to 12, so "99"
    // falls outside.
    const PathCase cases[] = {
        {"README.TXT         1,000          567  45.9% 97-08-01 12:34:56", "README.TXT"},
        {"  AB  ", "AB"},
        {"", ""},
        {"            rest", ""},
        {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL"},
        {" \x95\x5C\x8E\x86 X     99", "\x95\x5C\x8E\x86 X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(EntryName(c.input), c.expected);
    }
}

TEST(PathRules, EntryNameOfALineWithAFullPathIsThatPath) {
    testing::FakeWindow window;
    testing::FakePlatform platform;
    Form1 form(window, platform);
    form.appendLine("LONGFILENAME      1              1  100.0% 97-08-01 12:34:56",
                    CatalogueEntry{"doc/longfilename.txt", 1, 1});
    // With no catalogue entry beside it, this line's name has to come from its text, through the
    // name column.
    form.appendLine("README.TXT        1              1  100.0% 97-08-01 12:34:56", std::nullopt);
    form.appendLine("SUB               0              0    0.0% 97-08-01 12:34:56",
                    CatalogueEntry{"doc/sub/", 0, 0});
    EXPECT_EQ(form.EntryName(0), "doc/longfilename.txt");
    EXPECT_EQ(form.entryFileName(0), "longfilename.txt");
    EXPECT_EQ(form.EntryName(1), "README.TXT");
    EXPECT_EQ(form.entryFileName(1), "README.TXT");
    EXPECT_EQ(form.EntryName(2), "doc/sub/");
    // The folder's closing "/" is dropped before the last part is taken; otherwise the name would
    // be empty.
    EXPECT_EQ(form.entryFileName(2), "sub");
    // Removing a line removes what is kept beside it.
    form.removeLine(0);
    // The later lines move up by one together with their entries. If only the text had gone, index
    // 0 would still answer "doc/longfilename.txt".
    EXPECT_EQ(form.EntryName(0), "README.TXT");
    EXPECT_EQ(form.EntryName(1), "doc/sub/");
}

TEST(PathRules, ChooseFileSetsTheDialogAndReturnsTheChosenPath) {
    testing::FakeWindow window;
    testing::FakePlatform platform;
    Form1 form(window, platform);
    window.dialog.defaultExt = "LZH";  // set by an earlier dialog: kept

    window.answerDialog("/home/user/out/README.TXT");
    EXPECT_EQ(
        form.ChooseFile("README.TXT", "全てのﾌｧｲﾙ(*.*)|*.*|", "/home/user/", "Lha ファイル解凍"),
        "/home/user/out/README.TXT");
    ASSERT_EQ(window.dialogShows.size(), 1u);
    const CommonDialog& shown = window.dialogShows[0].properties;
    EXPECT_EQ(window.dialogShows[0].kind, "save");
    EXPECT_EQ(shown.fileName, "README.TXT");
    EXPECT_EQ(shown.filter, "全てのﾌｧｲﾙ(*.*)|*.*|");
    EXPECT_EQ(shown.initDir, "/home/user/");
    EXPECT_EQ(shown.dialogTitle, "Lha ファイル解凍");
    EXPECT_EQ(shown.filterIndex, 1);
    EXPECT_EQ(shown.flags, 4);
    EXPECT_TRUE(shown.cancelError);
    EXPECT_EQ(shown.defaultExt, "LZH");

    window.cancelDialog();
    // An empty string means that no file was chosen. Callers have to go by this result, since the
    // dialog's fileName still holds the suggested name.
    EXPECT_EQ(form.ChooseFile("A.TXT", "f", "/x/", "t"), "");
    EXPECT_EQ(window.dialog.fileName, "A.TXT");  // Cancel leaves the initial name

    window.failDialog(32751);
    EXPECT_EQ(form.ChooseFile("B.TXT", "f", "/x/", "t"), "");
}

}  // namespace
}  // namespace mokuren
