// The entry points' contract with a program that has threads: commands from several threads at
// once give each caller its own correct result, files keep the caller's umask, and a command
// from inside the progress callback is refused instead of waiting for itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "lha/unlha.h"
#include "support/write_fixture.h"

namespace lha {
namespace {

using test::TempDir;

// Puts quotes around the text without escaping anything inside, so it only suits paths that hold
// no quote character themselves.
std::string quoted(const std::string& text) {
    return "\"" + text + "\"";
}

TEST(EntryPointsTest, CommandsFromSeveralThreadsAtOnceEachGetTheirOwnResult) {
    TempDir dir;
    // The umask belongs to the whole process, so it is set before the first thread starts and put
    // back only after the last is joined.
    const mode_t previous = ::umask(077);
    constexpr std::size_t kThreads = 4;
    constexpr int kRounds = 15;
    // Sized up front so that it never reallocates while threads run. Each thread touches only its
    // own string, which is why no lock is needed, and the main thread reads them after the joins.
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        // t is copied because the loop goes on changing it. The rest is captured by reference and
        // outlives the threads, which are joined before the function returns.
        threads.emplace_back([&, t] {
            const std::string base = dir / ("t" + std::to_string(t));
            const std::string input = base + "/in/data.txt";
            test::makeDirs(base + "/in");
            // The sizes differ by thread, 20000 to 20300 bytes, so output that ended up with the
            // wrong caller would not compare equal.
            test::writeFile(input, test::textBytes(20000 + 100 * t, static_cast<std::uint32_t>(t)));
            for (int round = 0; round < kRounds && failures[t].empty(); ++round) {
                const std::string archive = base + "/A" + std::to_string(round) + ".LZH";
                const std::string out = base + "/out" + std::to_string(round);
                std::string text;
                std::int16_t code = UnLha("a " + quoted(archive) + " " + quoted(input), text);
                if (code == result::kOk) code = UnLha("t " + quoted(archive), text);
                if (code == result::kOk)
                    code = UnLha("e " + quoted(archive) + " " + quoted(out + "/"), text);
                struct stat st {};
                // Ordered so that the files are looked at only once the commands have succeeded. A
                // new file is 0666 less the umask, and 0666 & ~077 is 0600. The first failure is
                // stored and ends this thread's rounds.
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
        // A separate archive for each mask, so each command creates its file instead of meeting
        // one whose mode is already set. The number in the name is decimal: 022 gives A18.LZH.
        const std::string archive = dir / ("A" + std::to_string(mask) + ".LZH");
        ASSERT_EQ(UnLha("a " + quoted(archive) + " " + quoted(dir / "a.txt"), text), result::kOk)
            << text;
        ASSERT_EQ(::stat(archive.c_str(), &st), 0);
        // The three masks give 0644, 0600 and 0664.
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

    std::vector<std::int16_t> nested;
    std::vector<char> buffer(100);
    // The callback refers to locals of this test, so it must be cleared before they go out of
    // scope. It returns true even after a refusal, letting the outer command run on to its own
    // kOk.
    UnLhaSetProgressCallback([&](const Progress&) {
        nested.push_back(UnLha(("l " + quoted(archive)).c_str(), buffer.data(), 100));
        return true;  // go on
    });
    const std::int16_t previousMode = UnLhaSetCursorMode(1);
    EXPECT_EQ(UnLha("t " + quoted(archive), text), result::kOk) << text;
    UnLhaSetCursorMode(previousMode);
    UnLhaSetProgressCallback({});

    // Without this the loop below would pass with nothing to check if the callback had not been
    // called.
    ASSERT_FALSE(nested.empty());
    for (std::int16_t code : nested) EXPECT_EQ(code, result::kBadCommand);
    EXPECT_NE(std::string(buffer.data()).find("progress callback"), std::string::npos);
    // Outside the callback the same thread runs commands again.
    EXPECT_EQ(UnLha("l " + quoted(archive), text), result::kOk);
}

}  // namespace
}  // namespace lha
