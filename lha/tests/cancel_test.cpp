// Stopping a command through the progress callback's answer: an extraction discards the file in
// hand and starts no later entry; a rewrite ("a", "d", "s") leaves the archive, and any program
// file of the name it would write, byte for byte as they were. No temporary file stays behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "archive/atomic_file.h"
#include "lha/unlha.h"
#include "support/archive_builder.h"

namespace lha {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// Every name in `folder` (recursively), sorted, folders ending in "/".
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(e.path(), folder).string() + (e.is_directory() ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

class Cancel : public ::testing::Test {
  protected:
    void TearDown() override {
        UnLhaSetCursorMode(0);
        UnLhaSetProgressCallback({});
    }
    // Runs `command` with a callback that answers `go` for each report.
    std::int16_t run(const std::string& command, std::function<bool(const Progress&)> go) {
        UnLhaSetProgressCallback([this, go](const Progress& p) {
            reports.push_back(p);
            names.emplace_back(p.entryName);
            return go(p);
        });
        UnLhaSetCursorMode(1);
        const std::int16_t rc = UnLha(command, output);
        UnLhaSetCursorMode(0);
        return rc;
    }
    // An archive of first.txt (small), big.bin (12 MiB, stored) and last.txt.
    void makeArchive() {
        Bytes big(12u << 20);
        for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<std::uint8_t>(i * 7);
        test::ArchiveBuilder builder;
        builder.add(test::storedFile("first.txt", "first\n"));
        auto member = test::storedFile("big.bin", "");
        member.packed = big;
        builder.add(member);
        builder.add(test::storedFile("last.txt", "last\n"));
        builder.writeTo(archive);
    }

    test::TempDir dir;
    std::string archive = dir / "A.LZH";
    std::string output;
    std::vector<Progress> reports;
    std::vector<std::string> names;
};

TEST_F(Cancel, ExtractionDiscardsTheFileInHandAndStartsNoOtherEntry) {
    makeArchive();
    const std::string dest = dir / "out";
    fs::create_directory(dest);
    // Stop inside big.bin, once some of its data is written. (On one thread: with several, the
    // later entries are written meanwhile; see below.)
    const auto rc = run("x -c -j1 " + archive + " " + dest + "/", [](const Progress& p) {
        return !(p.entryName == "big.bin" && p.bytesDone > 1000);
    });
    EXPECT_EQ(rc, result::kCancelled) << output;
    EXPECT_TRUE(output.ends_with("cancelled\n")) << output;
    EXPECT_EQ(namesIn(dest), std::vector<std::string>{"first.txt"});
    // The reports named the entries in hand.
    EXPECT_NE(std::find(names.begin(), names.end(), "big.bin"), names.end());
    EXPECT_EQ(std::find(names.begin(), names.end(), "last.txt"), names.end());

    // Between entries: stopped when first.txt is done, nothing after it is written.
    fs::remove_all(dest);
    fs::create_directory(dest);
    EXPECT_EQ(run("x -j1 " + archive + " " + dest + "/",
                  [](const Progress& p) { return p.entriesDone == 0; }),
              result::kCancelled);
    EXPECT_EQ(namesIn(dest), std::vector<std::string>{"first.txt"});
    // "t" stops the same way.
    // (On one thread: with several, the whole check may be done before the first report.)
    EXPECT_EQ(run("t -j1 " + archive, [](const Progress& p) { return p.entriesDone == 0; }),
              result::kCancelled);
}

// "t" on several threads, stopped at its first report: no entry is checked any further, so no
// report counts checked bytes. (Before, every entry already handed out was checked to its end.)
TEST_F(Cancel, TestOnSeveralThreadsChecksNothingAfterAStop) {
    test::ArchiveBuilder builder;
    for (int i = 0; i < 8; ++i) {
        auto member = test::storedFile("part" + std::to_string(i), "");
        member.packed = Bytes(8u << 20, static_cast<std::uint8_t>(i));
        builder.add(member);
    }
    builder.writeTo(archive);
    EXPECT_EQ(run("t -j4 " + archive, [](const Progress&) { return false; }), result::kCancelled)
        << output;
    ASSERT_FALSE(reports.empty());
    for (const Progress& p : reports) EXPECT_EQ(p.bytesDone, 0u);
    EXPECT_EQ(output.find(": OK"), std::string::npos) << output;
}

// A rewrite stopped at its first report, and one stopped in the middle of its copy: the archive
// and the folder are as before.
TEST_F(Cancel, RewritesAreAbandonedAndLeaveEverythingAsItWas) {
    makeArchive();
    test::writeFile(dir / "new.txt", test::toBytes("new\n"));
    const std::string program = dir / "A.EXE";
    test::writeFile(program, test::toBytes("an older program\n"));
    const Bytes archiveBefore = test::readFile(archive);
    const auto before = namesIn(dir.path());
    struct Case {
        std::string command;
        std::function<bool(const Progress&)> go;
    };
    const auto atOnce = [](const Progress&) { return false; };
    const auto midway = [](const Progress& p) { return p.bytesDone < (4u << 20); };
    const Case cases[] = {
        {"d " + archive + " first.txt", atOnce},
        {"d " + archive + " first.txt", midway},
        {"a " + archive + " " + (dir / "new.txt"), atOnce},
        {"s " + archive + " " + dir.path() + "/", atOnce},
        {"s " + archive + " " + dir.path() + "/", midway},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(run(c.command, c.go), result::kCancelled) << output;
        EXPECT_TRUE(output.ends_with("cancelled\n")) << output;
        EXPECT_EQ(test::readFile(archive), archiveBefore);
        EXPECT_EQ(test::readFile(program), test::toBytes("an older program\n"));
        EXPECT_EQ(namesIn(dir.path()), before);  // no temporary file left
    }
    // The midway cases did stop in the middle: some bytes were reported first.
    reports.clear();
    names.clear();
    EXPECT_EQ(run("d " + archive + " first.txt", midway), result::kCancelled);
    ASSERT_FALSE(reports.empty());
    EXPECT_GT(reports.back().bytesDone, 0u);
    EXPECT_LT(reports.back().bytesDone, reports.back().bytesTotal);
    EXPECT_EQ(names.back(), "first.txt");  // the view in a report is valid only during its call
}

// While another writer holds the archive, "a" and "d" report that they wait, about every 50 ms
// with nothing done, and a stop ends the wait at once with nothing changed.
TEST_F(Cancel, AWriterWaitingForAnotherSaysSoAndStopsWhenAsked) {
    makeArchive();
    test::writeFile(dir / "new.txt", test::toBytes("new\n"));
    const Bytes archiveBefore = test::readFile(archive);
    const int held = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    for (const std::string& command :
         {"d " + archive + " first.txt", "a " + archive + " " + (dir / "new.txt")}) {
        SCOPED_TRACE(command);
        reports.clear();
        int waits = 0;
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(run(command, [&](const Progress& p) { return !p.waiting || ++waits < 3; }),
                  result::kCancelled)
            << output;
        const auto took = std::chrono::steady_clock::now() - started;
        EXPECT_GE(took, std::chrono::milliseconds(90));  // three reports, 50 ms apart
        EXPECT_LT(took, std::chrono::seconds(3));        // not the whole 5 s wait
        EXPECT_EQ(waits, 3);
        for (const Progress& p : reports) {
            EXPECT_TRUE(p.waiting);
            EXPECT_EQ(p.entriesDone + p.bytesDone, 0u);
        }
        EXPECT_EQ(test::readFile(archive), archiveBefore);
    }
    ::close(held);
    // With the lock free there is no wait to report.
    reports.clear();
    EXPECT_EQ(run("d " + archive + " first.txt", [](const Progress&) { return true; }), 0);
    for (const Progress& p : reports) EXPECT_FALSE(p.waiting);
}

TEST_F(Cancel, AnswerTrueOrAThrowingCallbackLetTheCommandFinish) {
    makeArchive();
    EXPECT_EQ(run("d " + archive + " first.txt", [](const Progress&) { return true; }), result::kOk)
        << output;
    EXPECT_EQ(run("d " + archive + " last.txt",
                  [](const Progress&) -> bool { throw std::runtime_error("callback failed"); }),
              result::kOk)
        << output;
    EXPECT_EQ(run("l " + archive, [](const Progress&) { return false; }), result::kOk);
    EXPECT_NE(output.find("big.bin"), std::string::npos);
    EXPECT_EQ(output.find("first.txt"), std::string::npos);
}

}  // namespace
}  // namespace lha
