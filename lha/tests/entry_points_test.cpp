// The entry points' contract with a program that has threads: commands from several threads at
// once give each caller its own correct result, files keep the caller's umask, and a command
// from inside the progress callback is refused instead of waiting for itself; UnLhaRun gives
// the same text in pieces, its messages told apart.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lha/unlha.h"
#include "support/write_fixture.h"

namespace lha {
namespace {

using test::TempDir;

// Adds the quotes but escapes nothing, so the text must not hold a double quote itself.
std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

TEST(EntryPointsTest, CommandsFromSeveralThreadsAtOnceEachGetTheirOwnResult) {
    TempDir dir;
    // The umask belongs to the whole process, so it is set once before the threads start and put
    // back only after they are joined. With 077 a new file's 0666 becomes 0600, the mode checked
    // below.
    const mode_t previous = ::umask(077);
    constexpr std::size_t kThreads = 4;
    constexpr int kRounds = 15;
    // Each thread writes only its own slot and the main thread reads them after the joins, so no
    // lock is needed. An empty string means that the thread had no failure.
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run; the
        // rest is shared by reference and outlives them.
        threads.emplace_back([&, t] {
            const std::string base = dir / ("t" + std::to_string(t));
            const std::string input = base + "/in/data.txt";
            test::makeDirs(base + "/in");
            // Size and second argument differ by thread (20000, 20100, 20200 and 20300 bytes), so
            // a result that went to the wrong caller shows when the files are compared.
            test::writeFile(input, test::textBytes(20000 + 100 * t, static_cast<std::uint32_t>(t)));
            for (int round = 0; round < kRounds && failures[t].empty(); ++round) {
                const std::string archive = base + "/A" + std::to_string(round) + ".LZH";
                const std::string out = base + "/out" + std::to_string(round);
                std::string text;
                std::int16_t code = UnLha("a " + quoted(archive) + " " + quoted(input), text);
                // Each command runs only if the one before succeeded, so code and text still
                // belong to the first that failed.
                if (code == result::kOk) code = UnLha("t " + quoted(archive), text);
                if (code == result::kOk)
                    code = UnLha("e " + quoted(archive) + " " + quoted(out + "/"), text);
                struct stat st {};
                if (code != result::kOk)
                    failures[t] = "result " + std::to_string(code) + ": " + text;
                else if (::stat(archive.c_str(), &st) != 0 || (st.st_mode & 0777) != 0600)
                    failures[t] = archive + ": not made with the umask 077";
                else if (test::readFile(out + "/data.txt") != test::readFile(input))
                    failures[t] = out + "/data.txt differs from its original";
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    ::umask(previous);
    for (std::size_t t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], "") << "thread " << t;
}

// A program may change its umask between commands; each command takes the one it starts with.
TEST(EntryPointsTest, EachCommandTakesTheUmaskOfItsStart) {
    TempDir dir;
    test::writeFile(dir / "a.txt", std::string(5000, 'a'));
    const mode_t previous = ::umask(022);
    std::string text;
    struct stat st {};
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{002}}) {
        ::umask(mask);
        // The mask is printed in decimal (022 gives A18.LZH, 077 gives A63.LZH, 002 gives A2.LZH),
        // so each round creates a new archive instead of rewriting one whose mode is already set.
        const std::string archive = dir / ("A" + std::to_string(mask) + ".LZH");
        ASSERT_EQ(UnLha("a " + quoted(archive) + " " + quoted(dir / "a.txt"), text), result::kOk)
            << text;
        ASSERT_EQ(::stat(archive.c_str(), &st), 0);
        // The expected modes are 0644 for 022, 0600 for 077 and 0664 for 002.
        EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << "umask " << std::oct << mask;
    }
    ::umask(previous);
}

TEST(EntryPointsTest, ACommandFromInsideTheProgressCallbackIsRefused) {
    TempDir dir;
    test::writeFile(dir / "a.txt", std::string(5000, 'a'));
    const std::string archive = dir / "A.LZH";
    std::string text;
    ASSERT_EQ(UnLha("a " + quoted(archive) + " " + quoted(dir / "a.txt"), text), result::kOk)
        << text;

    // Both live outside the callback, so the codes and the last refusal's text can be checked once
    // the outer command has returned.
    std::vector<std::int16_t> nested;
    std::vector<char> buffer(100);
    UnLhaSetProgressCallback([&](const Progress&) {
        nested.push_back(UnLha(("l " + quoted(archive)).c_str(), buffer.data(), 100));
        return true;  // go on
    });
    const std::int16_t previousMode = UnLhaSetCursorMode(1);
    // The outer command still has to succeed: a refused inner command must not disturb the one
    // that is running.
    EXPECT_EQ(UnLha("t " + quoted(archive), text), result::kOk) << text;
    UnLhaSetCursorMode(previousMode);
    UnLhaSetProgressCallback({});

    // Without this check the loop below would pass with nothing to look at if the callback had
    // never been called.
    ASSERT_FALSE(nested.empty());
    for (std::int16_t code : nested) EXPECT_EQ(code, result::kBadCommand);
    EXPECT_NE(std::string(buffer.data()).find("progress callback"), std::string::npos);
    // Outside the callback the same thread runs commands again.
    EXPECT_EQ(UnLha("l " + quoted(archive), text), result::kOk);
}

// What collect gathers in one run: all holds every piece in the order it came, messages only those
// of the message kind, and textPieces counts the others.
struct Pieces {
    std::string all, messages;
    std::size_t textPieces = 0;
};

// Has C linkage to serve as the callback of UnLhaRun; the context pointer carries the Pieces to
// fill. The length is taken from size, not from a terminating zero.
extern "C" void collect(void* context, int kind, const char* text, std::size_t size) {
    auto& pieces = *static_cast<Pieces*>(context);
    pieces.all.append(text, size);
    if (kind == UNLHA_OUTPUT_MESSAGE)
        pieces.messages.append(text, size);
    else
        ++pieces.textPieces;
    // Whole lines only.
    EXPECT_TRUE(size > 0 && text[size - 1] == '\n') << std::string(text, size);
}

TEST(EntryPointsTest, RunHandsOverTheSameTextInPiecesWithItsMessagesApart) {
    TempDir dir;
    test::makeDirs(dir / "in");
    // Enough entries for a list longer than one piece.
    for (int i = 0; i < 1500; ++i)
        test::writeFile(dir / ("in/file" + std::to_string(i) + ".txt"), std::to_string(i));
    std::string text;
    const std::string archive = quoted(dir / "A.LZH");
    ASSERT_EQ(UnLha("a " + archive + " " + quoted(dir / "in"), text), result::kOk) << text;
    // Leaves file7.txt in out/, which the case without -c below needs for its "exists, not
    // overwritten" message.
    ASSERT_EQ(UnLha("x " + archive + " " + quoted(dir / "out/"), text), result::kOk) << text;
    struct Case {
        std::string command;
        std::vector<std::string> messages;  // the message lines, by how each ends
    };
    // Each command runs twice, once through UnLhaRun and once through UnLha, so a case must give
    // the same text when repeated. The messages are listed in the order they are expected.
    const std::vector<Case> cases = {
        {"l " + archive, {}},
        {"x " + archive + " " + quoted(dir / "out/") + " file7.txt none",
         {"none: no such entry", "/file7.txt: exists, not overwritten"}},
        {"x -c " + archive + " " + quoted(dir / "out/") + " file7.txt", {}},
        {"l " + quoted(dir / "none.lzh"), {dir / "none.lzh: cannot open archive"}},
        {"q " + archive, {"bad command: unknown verb \"q\""}},
    };
    for (const Case& c : cases) {
        Pieces pieces;
        const std::int16_t code = UnLhaRun(c.command.c_str(), collect, &pieces);
        EXPECT_EQ(code, UnLha(c.command, text)) << c.command;
        EXPECT_EQ(pieces.all, text) << c.command;
        std::size_t start = 0;
        // Takes one message line for each expected ending, with start moving past its newline.
        // Only the end is compared, so the folder in front of /file7.txt need not be spelled out.
        for (const std::string& end : c.messages) {
            const std::size_t next = pieces.messages.find('\n', start);
            ASSERT_NE(next, std::string::npos) << c.command << ": " << pieces.messages;
            EXPECT_TRUE(
                std::string_view(pieces.messages).substr(start, next - start).ends_with(end))
                << c.command << ": " << pieces.messages;
            start = next + 1;
        }
        // Nothing may be left after the expected lines; for a case without messages this means
        // that none came, as start is still 0.
        EXPECT_EQ(start, pieces.messages.size()) << c.command << ": " << pieces.messages;
    }
    Pieces list;
    UnLhaRun(("l " + archive).c_str(), collect, &list);
    EXPECT_GT(list.textPieces, 1u) << "a long list comes in pieces";
    // A null callback is allowed: the command runs and only its result comes back.
    EXPECT_EQ(UnLhaRun(("t " + archive).c_str(), nullptr, nullptr), result::kOk);
}

// What a signal handler calls before the process ends: the files being written go (extracted
// files are written unnamed where the system allows, so a rewrite shows it).
TEST(EntryPointsTest, TemporaryFilesOfRunningCommandsCanBeRemoved) {
    TempDir dir;
    // 8 MiB, so that progress is reported while the archive is still partly written.
    test::writeFile(dir / "big.txt", test::textBytes(8 << 20, 3));
    test::makeDirs(dir / "out");
    std::size_t seen = 0, left = 0;
    UnLhaSetProgressCallback([&](const Progress& p) {
        // Reports at the very start and the very end are passed over, since the check needs a
        // moment in the middle of the writing.
        if (p.bytesDone == 0 || p.bytesDone == p.bytesTotal) return true;
        // Counted before and after the removal, within the same report: seen shows that there was
        // a file to remove, left that none survived the call.
        seen += test::tempFilesIn(dir / "out").size();
        UnLhaRemoveTemporaryFiles();
        left += test::tempFilesIn(dir / "out").size();
        // Returning false cancels the command, which is why kCancelled is expected below.
        return false;
    });
    const std::int16_t previousMode = UnLhaSetCursorMode(1);
    std::string text;
    EXPECT_EQ(UnLha("a -j1 " + quoted(dir / "out/A.LZH") + " " + quoted(dir / "big.txt"), text),
              result::kCancelled);
    UnLhaSetCursorMode(previousMode);
    UnLhaSetProgressCallback({});
    EXPECT_GT(seen, 0u) << "no temporary file while the archive was written";
    EXPECT_EQ(left, 0u);
    // Checked again after the command has ended: the cancelled run must leave neither a temporary
    // file nor an archive under the final name.
    EXPECT_TRUE(test::tempFilesIn(dir / "out").empty());
    EXPECT_FALSE(test::exists(dir / "out/A.LZH"));
}

}  // namespace
}  // namespace lha
