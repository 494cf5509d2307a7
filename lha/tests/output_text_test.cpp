// What the outputs show: no raw control byte from any name in any verb, through both entry
// points and through the unlha tool on a terminal and in a pipe; the tool's UTF-8 arguments and
// its terminal output; the self-extractor's list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "lha/codepage.h"
#include "lha/command_text.h"
#include "lha/output_text.h"
#include "lha/unlha.h"
#include "support/archive_builder.h"
#include "support/command_run.h"
#include "support/write_fixture.h"

namespace {

namespace fs = std::filesystem;
namespace r = lha::result;
using lha::test::ArchiveBuilder;
using lha::test::EntrySpec;
using lha::test::storedFile;
using lha::test::TempDir;
using Args = std::vector<std::string>;

using Outcome = lha::test::CommandRun;

// The library's command text for arguments in UTF-8 that CP932 holds as they are (ASCII, raw
// control bytes and typed \u{X} escapes).
std::string commandText(const Args& args) {
    std::string text = args.front();
    for (std::size_t i = 1; i < args.size(); ++i)
        text += " " + (args[i].front() == '-' ? args[i] : lha::quoteArgument(args[i]));
    return text;
}

Outcome viaString(const Args& args) {
    return lha::test::runCommand(commandText(args));
}

Outcome viaBuffer(const Args& args) {
    std::vector<char> buffer(32767, '\x01');
    Outcome o;
    o.code = UnLha(commandText(args).c_str(), buffer.data(), static_cast<int16_t>(buffer.size()));
    o.output.assign(buffer.data());
    return o;
}

// No byte below 0x20 but the line feeds that end lines (and the TABs that part a list line's
// tail for the program: at byte position 60 and between its four fields), no DEL, and none of
// the characters a terminal acts on in UTF-8 (C1 controls, bidirectional overrides).
void expectNoControls(const std::string& text, const std::string& context) {
    std::size_t lineStart = 0;
    int tailTabs = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b == '\n') {
            lineStart = i + 1;
            tailTabs = 0;
            continue;
        }
        if (b == '\t' && i >= lineStart + 59 && text[lineStart + 59] == '\t' && ++tailTabs <= 4)
            continue;
        if (b < 0x20 || b == 0x7F) {
            ADD_FAILURE() << context << ": raw byte " << static_cast<int>(b) << " at " << i
                          << " in\n"
                          << text;
            return;
        }
    }
    for (const char* utf8 : {"\xC2\x85", "\xC2\x9B", "\xE2\x80\xAE", "\xE2\x80\xA8"})
        EXPECT_EQ(text.find(utf8), std::string::npos) << context << ":\n" << text;
}

// An archive whose names hold every control byte, a title-setting escape sequence (as a name
// from the root, like the one in lhasa's regression set) and, from UTF-16, a C1 control and a
// bidirectional override.
void writeArchiveOfControlNames(const std::string& path) {
    ArchiveBuilder builder;
    std::vector<int> bytes;
    for (int b = 1; b < 0x20; ++b) bytes.push_back(b);
    bytes.push_back(0x7F);
    for (int b : bytes)
        builder.add(storedFile(std::string("c") + static_cast<char>(b) + ".txt", "data\n"));
    EntrySpec title = storedFile("\x1B]2;title\x07\n", "", 1);
    title.directory = "tmp\xFF";
    builder.add(title);
    EntrySpec utf16 = storedFile("u__.txt", "wide\n");
    const std::string le = *lha::utf8ToUtf16Le("u\u0085\u202E.txt");
    utf16.extra.push_back({0x44, lha::test::Bytes(le.begin(), le.end()), std::nullopt});
    builder.add(utf16);
    builder.writeTo(path);
}

TEST(NoRawControlBytes, InAnyVerbThroughEveryChannel) {
    TempDir dir;
    const std::string archive = dir / "ctl.lzh";
    writeArchiveOfControlNames(archive);
    const std::string files = dir / "files";
    fs::create_directory(files);
    for (const char* name : {"a\x1B[2J.txt", "b\x07\x7F.txt", "c\x0D.txt", "tab\t.txt"})
        lha::test::writeFile(files + "/" + name, std::string_view("x"));

    const std::string copy = dir / "copy.lzh", made = dir / "made.lzh", out = dir / "out/";
    struct Case {
        Args args;
        std::function<void()> prepare;  // a fresh state for commands that change things
    };
    const auto freshCopy = [&] {
        fs::copy_file(archive, copy, fs::copy_options::overwrite_existing);
    };
    const auto noArchive = [&] { fs::remove(made); };
    const auto emptyOut = [&] { fs::remove_all(out); };
    const std::vector<Case> cases = {
        {{"l", archive}, nullptr},
        {{"t", archive}, nullptr},
        // Names that select and names that do not, raw and as escapes.
        {{"t", archive, "c\x1B.txt", "\\u{1B}]2;gone\\u{7}", "\x1B[31mnone\x7F"}, nullptr},
        {{"x", archive, out}, emptyOut},
        {{"x", "-c", archive, out, "-#2", "\\u{1B}[0m"}, nullptr},
        {{"e", "-c", archive, out}, emptyOut},
        {{"d", copy, out, "c\\u{9}.txt", "-#27", "\x1B]2;none\x07"}, freshCopy},
        {{"a", made, files}, noArchive},
        {{"s", archive, dir.path() + "/"}, nullptr},
        {{"l", dir / "\x1B]2;missing\x07.lzh"}, nullptr},
        {{"\x1B[2Jverb", archive}, nullptr},
        {{"x", "-\x1B[2J", archive}, nullptr},
    };
    for (const Case& c : cases) {
        const std::string context = commandText(c.args);
        if (c.prepare) c.prepare();
        const Outcome whole = viaString(c.args);
        EXPECT_FALSE(whole.output.empty()) << context;
        expectNoControls(whole.output, context + " (whole output)");
        if (c.prepare) c.prepare();
        const Outcome buffer = viaBuffer(c.args);
        EXPECT_EQ(buffer.code, whole.code) << context;
        expectNoControls(buffer.output, context + " (output buffer)");
#ifdef UNLHA_PATH
        for (const bool terminal : {false, true}) {
            if (c.prepare) c.prepare();
            const Outcome tool = lha::test::runUnlha(c.args, dir.path(), terminal);
            EXPECT_EQ(tool.code, whole.code) << context << "\n" << tool.output;
            expectNoControls(tool.output, context + (terminal ? " (terminal)" : " (pipe)"));
        }
#endif
    }
}

}  // namespace

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(SelfExtractorList, ShowsEachNameAsTheListDoesWithoutEscapeDebris) {
    TempDir dir;
    // 表, ソ and 能 end in 0x5C, which the list's tail writes \x5C for the program.
    EntrySpec kanji = storedFile("\x94\x5C.txt", "kanji\n");
    kanji.directory = "dir\x95\x5C\xFF\x83\x5C\xFF";
    EntrySpec accent = storedFile("caf_.txt", "accent\n");
    const std::string le = *lha::utf8ToUtf16Le("caf\u00E9.txt");
    accent.extra.push_back({0x44, lha::test::Bytes(le.begin(), le.end()), std::nullopt});
    ArchiveBuilder()
        .add(kanji)
        .add(accent)
        .add(storedFile("esc\x1B]0;x\x07.txt", "control\n"))
        .writeTo(dir / "N.LZH");
    std::string out;
    ASSERT_EQ(lha::test::unlha("s " + dir / "N.LZH" + " " + dir.path() + "/", &out), r::kOk) << out;

    std::string log;
    ASSERT_EQ(lha::test::runProgram({dir / "N.EXE", "--list"}, "", &log), 0) << log;
    EXPECT_TRUE(contains(log, "Time    Path\n")) << log;
    EXPECT_TRUE(contains(log, "  \u80FD.txt   ")) << log;  // the name column, as the list has it
    for (const char* path :
         {"  dir\u8868/\u30BD/\u80FD.txt\n", "  caf\u00E9.txt\n", "  esc\\x1B]0;x\\x07.txt\n"})
        EXPECT_TRUE(contains(log, path)) << path << "\n" << log;
    EXPECT_FALSE(contains(log, "x5C")) << log;
    EXPECT_FALSE(contains(log, "\t")) << log;
    EXPECT_TRUE(lha::isValidUtf8(log)) << log;
    expectNoControls(log, "--list");

    // It extracts into a folder whatever the folder is called (and refuses the control name).
    for (const std::string folder : {"\uD55C\uAE00", "out\u2014dir \U0001F600"}) {
        EXPECT_EQ(lha::test::runProgram({dir / "N.EXE", folder}, dir.path(), &log), 1) << log;
        EXPECT_TRUE(contains(log, "caf\u00E9.txt: extracted\n")) << log;
        EXPECT_EQ(lha::test::readFile(dir / folder + "/caf\u00E9.txt"),
                  lha::test::toBytes("accent\n"));
    }
}

#ifdef UNLHA_PATH
TEST(UnlhaTool, TakesUtf8PathsAndShowsUtf8OnATerminalAndInAPipe) {
    TempDir dir;
    fs::create_directory(dir / "caf\u00E9");
    EntrySpec emoji = storedFile("_.txt", "emoji\n");
    const std::string le = *lha::utf8ToUtf16Le("\U0001F600.txt");
    emoji.extra.push_back({0x44, lha::test::Bytes(le.begin(), le.end()), std::nullopt});
    ArchiveBuilder()
        .add(storedFile("\x95\x5C.txt", "kanji\n"))  // 表.txt in CP932
        .add(emoji)
        .writeTo(dir / "caf\u00E9/a.lzh");
    const std::string archive = "caf\u00E9/a.lzh";

    const Outcome piped = lha::test::runUnlha({"--cp932", "l", archive}, dir.path(), false);
    ASSERT_EQ(piped.code, r::kOk) << piped.output;
    EXPECT_TRUE(contains(piped.output, "  \x95\x5C.txt    ")) << piped.output;  // CP932 bytes
    EXPECT_TRUE(contains(piped.output, "\t\x95\\x5C.txt\t1\n")) << piped.output;
    EXPECT_TRUE(contains(piped.output, "\t\\u{1F600}.txt\t2\n")) << piped.output;

    for (const bool terminal : {true, false}) {
        const Outcome shown = lha::test::runUnlha({"l", archive}, dir.path(), terminal);
        ASSERT_EQ(shown.code, r::kOk) << shown.output;
        EXPECT_TRUE(contains(shown.output, "  \u8868.txt    ")) << shown.output;
        EXPECT_TRUE(contains(shown.output, "  \u8868.txt\n")) << shown.output;
        EXPECT_TRUE(contains(shown.output, "  ?.txt  ")) << shown.output;  // CP932 cannot show it
        EXPECT_TRUE(contains(shown.output, "  \U0001F600.txt\n")) << shown.output;
        EXPECT_TRUE(lha::isValidUtf8(shown.output)) << shown.output;
    }

    // Destinations named in Hangul and with an emoji, new and existing; a name typed in UTF-8.
    const Outcome hangul = lha::test::runUnlha({"x", archive, "\uD55C\uAE00/"}, dir.path(), true);
    ASSERT_EQ(hangul.code, r::kOk) << hangul.output;
    EXPECT_TRUE(contains(hangul.output, "\u8868.txt: extracted\n")) << hangul.output;
    EXPECT_EQ(lha::test::readFile(dir / "\uD55C\uAE00/\u8868.txt"), lha::test::toBytes("kanji\n"));
    EXPECT_EQ(lha::test::readFile(dir / "\uD55C\uAE00/\U0001F600.txt"),
              lha::test::toBytes("emoji\n"));
    fs::create_directory(dir / "\U0001F4E6 box");
    const Outcome one =
        lha::test::runUnlha({"e", archive, "\U0001F4E6 box/", "\U0001F600.txt"}, dir.path(), false);
    ASSERT_EQ(one.code, r::kOk) << one.output;
    EXPECT_EQ(one.output, "\U0001F600.txt: extracted\n");
    EXPECT_EQ(lha::test::readFile(dir / "\U0001F4E6 box/\U0001F600.txt"),
              lha::test::toBytes("emoji\n"));
    EXPECT_FALSE(fs::exists(dir / "\U0001F4E6 box/\u8868.txt"));

    // Files added from a folder named in Hangul come back under that name.
    const Outcome add =
        lha::test::runUnlha({"a", "caf\u00E9/new.lzh", "\uD55C\uAE00"}, dir.path(), false);
    ASSERT_EQ(add.code, r::kOk) << add.output;
    const Outcome listed =
        lha::test::runUnlha({"--cp932", "l", "caf\u00E9/new.lzh"}, dir.path(), false);
    EXPECT_TRUE(contains(listed.output, "\t\\u{D55C}\\u{AE00}/\x95\\x5C.txt\t")) << listed.output;
}
#endif

}  // namespace
