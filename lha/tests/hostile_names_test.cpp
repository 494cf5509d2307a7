// Hostile names: traversal in every spelling, absolute paths, drive letters, empty names,
// control bytes, over-long names, the same name twice. A refused entry is an unsafe-name
// error for that entry alone; and the path that the list shows is the path extraction uses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lha/codepage.h"
#include "lha/command_text.h"
#include "lha/unlha.h"
#include "support/hostile_harness.h"
#include "support/hostile_specs.h"
#include "support/list_text.h"

namespace {

using namespace lha::test;
namespace r = lha::result;
using lha::test::storedFile;

struct NameCase {
    std::string name;
    EntrySpec entry;
    int expected;
};

std::ostream& operator<<(std::ostream& os, const NameCase& c) {
    return os << c.name;
}

EntrySpec named(std::string name, int level, std::optional<std::string> directory = std::nullopt) {
    EntrySpec s = storedFile(std::move(name), "hostile name\n", level);
    s.directory = std::move(directory);
    return s;
}

// A name from a Unix tool, whose bytes are taken as UTF-8 (some of these read as CP932 too).
EntrySpec fromUtf8(std::string name, std::optional<std::string> directory = std::nullopt) {
    EntrySpec s = named(std::move(name), 2, std::move(directory));
    s.osId = 'U';
    return s;
}

// A name given in a UTF-16 (0x44) header, beside an ASCII stand-in.
EntrySpec fromUtf16(std::u16string_view name) {
    EntrySpec s = storedFile("stand-in.txt", "hostile name\n", 2);
    Bytes utf16;
    for (char16_t c : name) {
        utf16.push_back(static_cast<std::uint8_t>(c & 0xFF));
        utf16.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    s.extra.push_back({0x44, utf16, std::nullopt});
    return s;
}

std::vector<NameCase> refusedNames() {
    return {
        {"DotDot", named("..", 0), r::kUnsafeName},
        {"DotDotSlashMiddle", named("a/../../x.txt", 0), r::kUnsafeName},
        {"DotDotBackslash", named("..\\x.txt", 0), r::kUnsafeName},
        {"DotDotBackslashLevel2", named("..\\x.txt", 2), r::kUnsafeName},
        {"DotDotInDirectoryHeader", named("x.txt", 2, "..\xFF"), r::kUnsafeName},
        {"DotDotDeepInDirectoryHeader", named("x.txt", 1, "a\xFF..\xFF..\xFF"), r::kUnsafeName},
        {"DotDotAsFileNameAfterDirectory", named("..", 2, "a\xFF"), r::kUnsafeName},
        {"DriveLetter", named("C:\\x.txt", 0), r::kUnsafeName},
        {"DriveLetterRelative", named("c:x.txt", 2), r::kUnsafeName},
        {"EmptyName", named("", 2), r::kUnsafeName},
        {"EscapeSequence", named("\x1b]2;owned\x07.txt", 2), r::kUnsafeName},
        {"LineFeed", named("a\nb.txt", 1), r::kUnsafeName},
        {"Delete", named("a\x7F.txt", 2), r::kUnsafeName},
        {"ControlInDirectory", named("x.txt", 2, "a\x01\xFF"), r::kUnsafeName},
        {"LastControlByte", named("a\x1F.txt", 2), r::kUnsafeName},
        {"DriveAlone", named("C:", 2), r::kUnsafeName},
        {"DotDotFolderEntry", directoryEntry("..\xFF"), r::kUnsafeName},
        {"DotDotFolderEntryLevel0", directoryEntry("..\\", 0), r::kUnsafeName},
        // The unsafe part decides, whatever the bytes after it: "\x81" ends the name half a
        // character short, which alone would be a name-encoding error.
        {"UnsafeAndNotCp932", named("..\\x\x81", 0), r::kUnsafeName},
        {"ComponentOf300Bytes", named(std::string(300, 'c'), 2), r::kCannotWrite},
        // Characters the system would show as something else, from UTF-8 and UTF-16 names.
        {"C1Csi",
         fromUtf8("a\xC2\x9B"
                  "2J.txt"),
         r::kUnsafeName},
        {"C1InDirectory", fromUtf8("x.txt", "next\xC2\x85line\xFF"), r::kUnsafeName},
        {"RightToLeftOverride", fromUtf8("evil\xE2\x80\xAEtxt.exe"), r::kUnsafeName},
        {"RightToLeftOverrideUtf16", fromUtf16(u"evil\u202Etxt.exe"), r::kUnsafeName},
        {"C1Utf16", fromUtf16(u"csi\u009B.txt"), r::kUnsafeName},
        {"LeftToRightIsolate",
         fromUtf8("a\xE2\x81\xA6"
                  "b.txt"),
         r::kUnsafeName},
        {"LineSeparator",
         fromUtf8("a\xE2\x80\xA8"
                  "b.txt"),
         r::kUnsafeName},
        {"ByteOrderMark",
         fromUtf8("\xEF\xBB\xBF"
                  "bom.txt"),
         r::kUnsafeName},
        {"ZeroWidthSpace", fromUtf8("zero\xE2\x80\x8Bwidth.txt"), r::kUnsafeName},
        {"SoftHyphen", fromUtf8("pay\xC2\xADpal.txt"), r::kUnsafeName},
    };
}

class HostileName : public ::testing::TestWithParam<NameCase> {};

TEST_P(HostileName, IsRefusedAloneAndNothingLandsOutside) {
    const NameCase& c = GetParam();
    Scene scene(afterFirst({c.entry, storedFile("last.txt", "after\n")}));
    const GuardedRun x = scene.extract();
    ASSERT_TRUE(x.ended) << "killed by signal " << x.signal;
    EXPECT_EQ(x.code, c.expected) << x.output;
    EXPECT_EQ(scene.destTree(), (std::vector<std::string>{kFirstName, "last.txt"})) << x.output;
    scene.expectNothingOutside();
    // The flat extraction ("e") refuses the same names.
    Scene flat(afterFirst({c.entry}));
    const GuardedRun e = flat.extract("e -c");
    EXPECT_EQ(e.code, c.expected) << e.output;
    flat.expectNothingOutside();
}

INSTANTIATE_TEST_SUITE_P(Table, HostileName, ::testing::ValuesIn(refusedNames()),
                         [](const auto& param) { return param.param.name; });

// Odd but acceptable names: what "l" shows is exactly where "x" puts the file, and naming
// that listed path in a command reaches the entry.
TEST(HostileName, ListedPathIsTheExtractedPath) {
    const std::vector<EntrySpec> odd = {
        named("with space.txt", 2),
        named("-starts-with-dash", 1),
        named("\x83\x5C\x83\x74\x83\x67.txt", 0),  // "ソフト": 0x5C as a second byte
        named("quote\"and'apostrophe", 2),
        named("$(touch pwned)`id`;|.txt", 2),
        named("back\\slash\\separated.txt", 0),
        named("x.txt", 2, "./dot/./folders\xFF"),
        named("double//slash.txt", 0),
        // Paths from the root are taken relative to the destination, like tar does.
        named("/tmp/abs-slash.txt", 0),
        named("\\tmp\\abs-backslash.txt", 1),
        named("abs-directory.txt", 2, "\xFFtmp\xFF"),
        named("\\\\server\\share\\unc.txt", 0),
        named(std::string("amiga\0comment after NUL", 23), 0),
        named(std::string(200, 'L'), 2, std::string("deep\xFF") + std::string(200, 'D') + "\xFF"),
        // Zero-width joiners are part of the text they join (an emoji sequence here).
        fromUtf8("family\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9.txt"),
    };
    lha::test::ArchiveBuilder builder;
    for (const auto& s : odd) builder.add(s);
    Scene scene(builder.build());
    const GuardedRun list = scene.run("l");
    ASSERT_EQ(list.code, r::kOk) << list.output;
    const auto listed = listedPaths(list.output);
    ASSERT_EQ(listed.size(), odd.size()) << list.output;
    const GuardedRun x = scene.extract();
    ASSERT_EQ(x.code, r::kOk) << x.output;
    for (const auto& path : listed) {
        SCOPED_TRACE(path);
        const auto utf8 = lha::cp932ExactToUtf8(path);
        ASSERT_TRUE(utf8.has_value());
        // Opening the listed path below the destination finds the file ("." and empty
        // components resolve as the file system resolves them).
        struct stat st {};
        EXPECT_EQ(::lstat(scene.inDest(*utf8).c_str(), &st), 0) << "not extracted there";
        EXPECT_TRUE(S_ISREG(st.st_mode));
        // The listed path names the entry in a command.
        const GuardedRun t =
            runGuarded("t \"" + scene.archive() + "\" " + lha::quoteArgument(path));
        EXPECT_EQ(t.code, r::kOk) << t.output;
    }
    scene.expectNothingOutside();
}

// The same name twice: "-c" leaves the later entry; without it the later one is refused.
TEST(HostileName, SameNameTwice) {
    Scene scene(lha::test::ArchiveBuilder()
                    .add(storedFile("same.txt", "first copy\n"))
                    .add(storedFile("same.txt", "second copy\n", 1))
                    .build());
    const GuardedRun replacing = scene.extract("x -c");
    EXPECT_EQ(replacing.code, r::kOk) << replacing.output;
    EXPECT_EQ(lha::test::readFile(scene.inDest("same.txt")), lha::test::toBytes("second copy\n"));
    scene.expectNothingOutside();

    Scene keeping(lha::test::ArchiveBuilder()
                      .add(storedFile("same.txt", "first copy\n"))
                      .add(storedFile("same.txt", "second copy\n", 1))
                      .build());
    const GuardedRun x = keeping.extract("x");
    EXPECT_EQ(x.code, r::kCannotWrite) << x.output;
    EXPECT_EQ(lha::test::readFile(keeping.inDest("same.txt")), lha::test::toBytes("first copy\n"));
    keeping.expectNothingOutside();
}

}  // namespace

namespace {

// Escape sequences and other control bytes never reach the list raw: the name column shows
// '?', the tail escapes them, and the tail's exact name still reaches the entry.
TEST(HostileName, ListShowsNoRawControlBytes) {
    const std::vector<std::string> names = {"\x1b[2J\x1b]0;pwned\x07.txt", "tab\there.txt",
                                            "cr\rhere.txt", "del\x7F.txt", "nul\x01.txt"};
    lha::test::ArchiveBuilder builder;
    for (const auto& n : names) builder.add(named(n, 2));
    Scene scene(builder.build());
    const GuardedRun list = scene.run("l");
    ASSERT_EQ(list.code, r::kOk) << list.output;
    for (char c : list.output) {
        const auto b = static_cast<unsigned char>(c);
        EXPECT_TRUE(b >= 0x20 ? b != 0x7F : (c == '\t' || c == '\n')) << "raw byte " << int{b};
    }
    const auto listed = listedPaths(list.output);
    EXPECT_EQ(listed, names);
    for (const auto& path : listed) {
        SCOPED_TRACE(path);
        const GuardedRun t =
            runGuarded("t \"" + scene.archive() + "\" " + lha::quoteArgument(path));
        EXPECT_EQ(t.code, r::kOk) << t.output;
    }
}

}  // namespace
