// The unlha tool as a Unix program: its options, what goes to stdout and what to stderr, the
// character set of its output by locale, and Ctrl+C.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "command/verbs.h"
#include "common/crc16.h"
#include "lha/codepage.h"
#include "lha/unlha.h"
#include "support/archive_builder.h"
#include "support/command_run.h"
#include "support/write_fixture.h"

#ifdef UNLHA_PATH
namespace {

namespace fs = std::filesystem;
namespace r = lha::result;
using lha::test::ArchiveBuilder;
using lha::test::EntrySpec;
using lha::test::storedFile;
using lha::test::TempDir;
using Args = std::vector<std::string>;

struct ToolRun {
    int code = -1;    // the exit status, or -signal when a signal ended the tool
    std::string out;  // stdout
    std::string err;  // stderr
};

// Starts the tool in `workDir` with `locale` as LC_ALL, stdout and stderr on pipes of their own.
struct Child {
    pid_t pid = -1;
    int out = -1, err = -1;
};

Child start(const Args& args, const std::string& workDir, const std::string& locale) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        ::setenv("TZ", "UTC0", 1);
        lha::test::execUnlha(args, workDir, locale);
    }
    ::close(out[1]);
    ::close(err[1]);
    return {pid, out[0], err[0]};
}

ToolRun finish(const Child& child) {
    ToolRun run;
    pollfd fds[2] = {{child.out, POLLIN, 0}, {child.err, POLLIN, 0}};
    std::string* texts[2] = {&run.out, &run.err};
    int open = (child.out >= 0) + (child.err >= 0);
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char chunk[4096];
            const ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                texts[i]->append(chunk, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    int status = 0;
    while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
    }
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    return run;
}

ToolRun tool(const Args& args, const std::string& workDir = "",
             const std::string& locale = "C.UTF-8") {
    return finish(start(args, workDir, locale));
}

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// 表.txt in CP932 (its second byte is 0x5C), an emoji name from UTF-16 and a plain one.
std::string writeSample(const TempDir& dir) {
    EntrySpec emoji = storedFile("_.txt", "emoji\n");
    const std::string le = *lha::utf8ToUtf16Le("\U0001F600.txt");
    emoji.extra.push_back({0x44, lha::test::Bytes(le.begin(), le.end()), std::nullopt});
    const std::string archive = dir / "a.lzh";
    ArchiveBuilder()
        .add(storedFile("\x95\x5C.txt", "kanji\n"))
        .add(emoji)
        .add(storedFile("plain.txt", "plain\n"))
        .writeTo(archive);
    return archive;
}

TEST(UnlhaToolOptions, HelpAndVersionOnStdoutAndBadOptionsOnStderr) {
    TempDir dir;
    const std::string archive = writeSample(dir);
    struct Case {
        Args args;
        int code;
        const char* out;  // a part of stdout; nullptr: stdout stays empty
        const char* err;  // a part of stderr; nullptr: stderr stays empty
    };
    const std::vector<Case> cases = {
        {{"--help"}, 0, "usage: unlha ", nullptr},
        {{"-h"}, 0, "  d [-#N...] ARCHIVE [DIR/] NAME...\n", nullptr},
        {{"l", archive, "--help"}, 0, "usage: unlha ", nullptr},
        {{"--version"}, 0, "unlha (Mokuren) ", nullptr},
        {{"--frobnicate", "l", archive}, 1, nullptr, "unlha: unknown option --frobnicate\nusage:"},
        {{}, 1, nullptr, "usage: unlha "},
        {{"x", "-z", archive}, 1, nullptr, "unlha: bad command: \"x\" takes no switch -z\nusage:"},
        {{"q", archive}, 1, nullptr, "unlha: bad command: unknown verb \"q\"\n"},
    };
    for (const Case& c : cases) {
        std::string context;
        for (const auto& a : c.args) context += a + " ";
        const ToolRun run = tool(c.args);
        EXPECT_EQ(run.code, c.code) << context << run.err;
        if (c.out)
            EXPECT_TRUE(contains(run.out, c.out)) << context << run.out;
        else
            EXPECT_EQ(run.out, "") << context;
        if (c.err)
            EXPECT_TRUE(contains(run.err, c.err)) << context << run.err;
        else
            EXPECT_EQ(run.err, "") << context;
    }
}

TEST(UnlhaToolOptions, DoubleDashEndsTheOptionsAndTheSwitches) {
    TempDir dir;
    lha::test::writeFile(dir / "-f.txt", std::string_view("dash\n"));
    // After "--" a leading dash is part of a name: the archive "-x.lzh", the file "-f.txt".
    ToolRun run = tool({"a", "--", "-x.lzh", "-f.txt"}, dir.path());
    ASSERT_EQ(run.code, r::kOk) << run.err;
    ASSERT_TRUE(fs::exists(dir / "-x.lzh"));
    run = tool({"x", "--", "-x.lzh", "out/", "-f.txt"}, dir.path());
    EXPECT_EQ(run.code, r::kOk) << run.err;
    EXPECT_EQ(run.out, "-f.txt: extracted\n");
    EXPECT_EQ(lha::test::readFile(dir / "out/-f.txt"), lha::test::toBytes("dash\n"));
    // ... and so is an option's name.
    run = tool({"l", "--", "--help"}, dir.path());
    EXPECT_EQ(run.code, r::kCannotOpen);
    EXPECT_EQ(run.err, "unlha: --help: cannot open archive\n");
}

TEST(UnlhaToolStreams, OnlyTheRequestedTextGoesToStdout) {
    TempDir dir;
    const std::string archive = writeSample(dir);
    ToolRun run = tool({"l", dir / "none.lzh"});
    EXPECT_EQ(run.code, r::kCannotOpen);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "unlha: " + dir / "none.lzh" + ": cannot open archive\n");

    // Kept files and names that match nothing are messages; what was extracted is the text.
    lha::test::makeDirs(dir / "out");
    lha::test::writeFile(dir / "out/plain.txt", std::string_view("mine\n"));
    run = tool({"x", archive, dir / "out/", "plain.txt", "\u8868.txt", "none.txt"});
    EXPECT_EQ(run.code, r::kNoMatch);
    EXPECT_EQ(run.out, "\u8868.txt: extracted\n");
    EXPECT_TRUE(contains(run.err, "unlha: none.txt: ")) << run.err;
    EXPECT_TRUE(contains(run.err, "unlha: plain.txt: exists, not overwritten\n")) << run.err;
    EXPECT_EQ(lha::test::readFile(dir / "out/plain.txt"), lha::test::toBytes("mine\n"));

    run = tool({"t", archive});
    EXPECT_EQ(run.code, r::kOk);
    EXPECT_EQ(run.out, "\u8868.txt: OK\n\U0001F600.txt: OK\nplain.txt: OK\n");
    EXPECT_EQ(run.err, "");
}

TEST(UnlhaToolStreams, OutputFollowsTheLocaleInAPipe) {
    TempDir dir;
    const std::string archive = writeSample(dir);
    // A UTF-8 locale: names in UTF-8 and the list with full paths, so grep finds them.
    ToolRun run = tool({"l", archive}, "", "C.UTF-8");
    ASSERT_EQ(run.code, r::kOk) << run.err;
    EXPECT_TRUE(contains(run.out, "  \u8868.txt\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "  \U0001F600.txt\n")) << run.out;
    EXPECT_FALSE(contains(run.out, "\t")) << run.out;
    EXPECT_TRUE(lha::isValidUtf8(run.out));
    EXPECT_EQ(tool({"--utf-8", "l", archive}, "", "C").out, run.out);

    // Any other locale: ASCII, every other character as the escape that names it.
    run = tool({"l", archive}, "", "C");
    ASSERT_EQ(run.code, r::kOk) << run.err;
    EXPECT_TRUE(contains(run.out, "  \\u{8868}.txt\n")) << run.out;
    EXPECT_TRUE(contains(run.out, "  \\u{1F600}.txt\n")) << run.out;
    EXPECT_TRUE(lha::isAscii(run.out)) << run.out;
    run = tool({"t", archive, "\u00E9.txt"}, "", "C");
    EXPECT_EQ(run.err.substr(0, 24), "unlha: \\u{00E9}.txt: no ") << run.err;
    // The escape shown is a name the tool takes back.
    run = tool({"t", archive, "\\u{1F600}.txt"}, "", "C");
    EXPECT_EQ(run.code, r::kOk) << run.err;
    EXPECT_EQ(run.out, "\\u{1F600}.txt: OK\n");

    // --cp932: the engine's own bytes and the list's tail for programs, whatever the locale.
    for (const char* locale : {"C", "C.UTF-8"}) {
        run = tool({"--cp932", "l", archive}, "", locale);
        ASSERT_EQ(run.code, r::kOk) << run.err;
        EXPECT_TRUE(contains(run.out, "  \x95\x5C.txt    ")) << run.out;
        EXPECT_TRUE(contains(run.out, "\t\x95\\x5C.txt\t1\n")) << run.out;
        EXPECT_TRUE(contains(run.out, "\t\\u{1F600}.txt\t2\n")) << run.out;
    }
}

TEST(UnlhaToolJson, OneObjectPerEntryWithEveryFieldWhole) {
    TempDir dir;
    EntrySpec control = storedFile("\x1B]2;t\x07.txt", "x", 1);  // DOS time, level 1
    control.osId = 'U';
    EntrySpec dos0 = storedFile("OLD.TXT", "", 0);
    dos0.time = 0;  // no usable time
    const std::string archive = dir / "j.lzh";
    ArchiveBuilder()
        .add(storedFile("\x95\x5C.txt", "kanji\n"))
        .add(lha::test::directoryEntry("dir"))
        .add(lha::test::symlinkEntry("link", "dir/target"))
        .add(control)
        .add(dos0)
        .writeTo(archive);
    ToolRun run = tool({"l", "--json", archive});
    ASSERT_EQ(run.code, r::kOk) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < run.out.size();) {
        const std::size_t end = run.out.find('\n', start);
        ASSERT_NE(end, std::string::npos) << run.out;
        lines.push_back(run.out.substr(start, end - start));
        start = end + 1;
    }
    ASSERT_EQ(lines.size(), 5u) << run.out;
    EXPECT_EQ(
        lines[0],
        "{\"position\":1,\"name\":\"\u8868.txt\",\"stored\":\"955c2e747874\","
        "\"name_source\":\"extended\",\"encoding\":\"cp932\",\"kind\":\"file\",\"size\":6,"
        "\"packed\":6,\"method\":\"-lh0-\",\"crc\":\"" +
            [] {
                char crc[8];
                std::snprintf(crc, sizeof crc, "%04x", lha::crc16(lha::test::toBytes("kanji\n")));
                return std::string(crc);
            }() +
            "\",\"time\":\"1992-12-14T11:03:28Z\",\"time_kind\":\"utc\",\"level\":2,"
            "\"os\":\"M\",\"offset\":0}");
    EXPECT_TRUE(contains(lines[1], "\"name\":\"dir\",")) << lines[1];
    EXPECT_TRUE(contains(lines[1], "\"kind\":\"folder\"")) << lines[1];
    EXPECT_TRUE(contains(lines[2], "\"kind\":\"symlink\",\"target\":\"dir/target\"")) << lines[2];
    EXPECT_TRUE(contains(lines[2], "\"mode\":\"0777\"")) << lines[2];
    // Control characters are escaped (JSON and the terminal both need it); bytes that are the
    // name's own UTF-8 are not repeated; a DOS stamp is the local time it was written in,
    // without a zone.
    EXPECT_TRUE(contains(lines[3], "\"name\":\"\\u001B]2;t\\u0007.txt\",\"name_source\""))
        << lines[3];
    EXPECT_TRUE(contains(lines[3], "\"time_kind\":\"dos-local\"")) << lines[3];
    EXPECT_TRUE(contains(lines[3], "\"unsafe_name\":true")) << lines[3];
    EXPECT_TRUE(contains(lines[4], "\"time\":null,\"time_kind\":\"none\",\"level\":0")) << lines[4];

    // The same listing in ASCII for another locale, and for --cp932.
    for (const Args& args :
         {Args{"l", "--json", archive}, Args{"--cp932", "l", "--json", archive}}) {
        const ToolRun ascii = tool(args, "", args.front() == "l" ? "C" : "C.UTF-8");
        EXPECT_TRUE(lha::isAscii(ascii.out)) << ascii.out;
        EXPECT_TRUE(contains(ascii.out, "\"name\":\"\\u8868.txt\"")) << ascii.out;
    }

    // Damage after good entries: they are listed, then the failure, with its result.
    auto bytes = lha::test::readFile(archive);
    bytes.resize(bytes.size() - 3);
    lha::test::writeFile(dir / "cut.lzh", bytes);
    run = tool({"l", "--json", dir / "cut.lzh"});
    EXPECT_EQ(run.code, r::kBrokenArchive);
    EXPECT_TRUE(run.out.starts_with(lines[0] + "\n")) << run.out;
    EXPECT_TRUE(run.err.starts_with("unlha: ")) << run.err;
    run = tool({"l", "--json", dir / "none.lzh"});
    EXPECT_EQ(run.code, r::kCannotOpen);
    EXPECT_EQ(run.out, "");
    run = tool({"x", "--json", archive});
    EXPECT_EQ(run.code, r::kBadCommand);
}

TEST(UnlhaToolStreams, AReaderThatLeavesStopsTheCommandQuietly) {
    TempDir dir;
    lha::test::makeDirs(dir / "in");
    for (int i = 0; i < 2000; ++i)
        lha::test::writeFile(dir / ("in/f" + std::to_string(i) + ".txt"), std::to_string(i));
    ASSERT_EQ(tool({"a", "many.lzh", "in"}, dir.path()).code, r::kOk);
    // `unlha x many.lzh | head -0`: stdout closed before the first line.
    const Child child = start({"x", "-j1", "many.lzh", "out/"}, dir.path(), "C.UTF-8");
    ::close(child.out);
    const ToolRun run = finish({child.pid, -1, child.err});
    EXPECT_EQ(run.code, r::kCannotWrite);
    EXPECT_EQ(run.err, "");  // no "Broken pipe", no "cancelled"
    std::size_t files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(dir / "out")) {
        ASSERT_FALSE(entry.path().filename().string().starts_with(".mokuren-tmp-"));
        files += entry.is_regular_file();
    }
    EXPECT_LT(files, 2000u) << "the extraction went on without its reader";
}

// The usage text and unlha(1) give each verb the same synopsis, and it names every switch the
// engine's verb takes.
TEST(UnlhaToolUsage, MatchesTheManPageAndTheVerbTable) {
    const ToolRun help = tool({"--help"});
    ASSERT_EQ(help.code, 0);
    if (lha::test::findProgram("man").empty()) GTEST_SKIP() << "man is not installed";
    // Into a pipe man writes plain text, 80 columns wide: room for every synopsis.
    std::string page;
    ASSERT_EQ(
        lha::test::runProgram({"env", "LC_ALL=C", "man", "-l", MOKUREN_UNLHA_MAN_PAGE}, "", &page),
        0);
    for (const char* name : {"l", "t", "x", "e", "a", "d", "s"}) {
        SCOPED_TRACE(name);
        // The usage line of the verb, up to the column of its description, in the man page's
        // words for the arguments.
        const std::size_t at = help.out.find(std::string("\n  ") + name + " ");
        ASSERT_NE(at, std::string::npos) << help.out;
        std::string usage = help.out.substr(at + 3, help.out.find('\n', at + 1) - at - 3);
        usage = usage.substr(0, usage.find("  "));
        for (const auto& [upper, lower] : {std::pair{"ARCHIVE", "archive"},
                                           {"DIR/", "dir/"},
                                           {"NAME", "name"},
                                           {"FILE", "file"}})
            for (std::size_t i; (i = usage.find(upper)) != std::string::npos;)
                usage.replace(i, std::string_view(upper).size(), lower);
        EXPECT_TRUE(contains(page, "\n       unlha " + usage + "\n")) << usage << "\n" << page;
        const lha::Verb* verb = lha::findVerb(name);
        ASSERT_NE(verb, nullptr);
        for (std::string_view accepted : verb->switches) {
            std::string shown(accepted);
            if (shown == "-j#") shown = "-jN";
            if (shown == "-#*") shown = "-#N";
            if (shown.ends_with('*')) shown.pop_back();
            EXPECT_TRUE(contains(usage, shown)) << usage << " lacks " << shown;
        }
    }
}

// The names in `folder` that are temporary files of ours.
std::size_t tempFiles(const std::string& folder) {
    return lha::test::tempFilesIn(folder).size();
}

// Waits up to 10 s for `folder` to hold a temporary file: the tool is then in mid-write.
bool waitForTempFile(const std::string& folder) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (tempFiles(folder) > 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

TEST(UnlhaToolInterrupt, FirstCtrlCStopsCleanlyAndASecondLeavesNoTemporaryFile) {
    TempDir dir;
    // Text that the slowest parse on one thread takes a second or more to pack.
    lha::test::writeFile(dir / "big.txt", lha::test::textBytes(12 << 20, 7));
    for (const int signals : {1, 2}) {
        SCOPED_TRACE(std::to_string(signals) + " Ctrl+C");
        const Child child =
            start({"a", "-best", "-j1", dir / "new.lzh", dir / "big.txt"}, "", "C.UTF-8");
        ASSERT_TRUE(waitForTempFile(dir.path()));
        ::kill(child.pid, SIGINT);
        if (signals == 2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ::kill(child.pid, SIGINT);
        }
        const ToolRun run = finish(child);
        if (signals == 1) {
            EXPECT_EQ(run.code, r::kCancelled);
            EXPECT_EQ(run.err, "unlha: interrupted\n");
        } else {
            EXPECT_EQ(run.code, -SIGINT) << run.err;  // ended by the signal, as a shell expects
        }
        EXPECT_FALSE(fs::exists(dir / "new.lzh"));
        EXPECT_EQ(tempFiles(dir.path()), 0u);
    }
}

TEST(UnlhaToolProgress, ShownOnATerminalForLongWorkAndErased) {
    TempDir dir;
    lha::test::writeFile(dir / "big.txt", lha::test::textBytes(8 << 20, 9));
    int terminal = -1;
    termios raw{};
    ::cfmakeraw(&raw);
    const pid_t pid = ::forkpty(&terminal, nullptr, &raw, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0)
        lha::test::execUnlha({"a", "-best", "-j1", dir / "new.lzh", dir / "big.txt"}, "",
                             "C.UTF-8");
    // The line appears only after a second, at the engine's next report (about every 4 MiB):
    // holding the child past that second once it has begun writing, long before its first 4 MiB,
    // makes the report that draws it certain, however fast this machine packs.
    ASSERT_TRUE(waitForTempFile(dir.path()));
    ::kill(pid, SIGSTOP);
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ::kill(pid, SIGCONT);
    std::string shown;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(terminal, chunk, sizeof chunk);
        if (n > 0)
            shown.append(chunk, static_cast<std::size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    ::close(terminal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shown;
    // Redrawn in place, erased before the entry's line.
    EXPECT_TRUE(contains(shown, "\runlha: 0 of 1 entries, ")) << shown;
    EXPECT_TRUE(contains(shown, "% of 8 MiB\033[K")) << shown;
    const std::size_t erased = shown.rfind("\r\033[K");
    ASSERT_NE(erased, std::string::npos) << shown;
    const std::string after = shown.substr(erased + 4);
    EXPECT_TRUE(contains(after, "big.txt -lh5- ")) << shown;
    EXPECT_FALSE(contains(after, "\r")) << shown;
}

}  // namespace
#endif
