// Archives that other programs change underneath the engine, and archive paths that are not
// files: a shrinking archive during "x" and "t", FIFOs and devices named as the archive, and
// read-only archives. Each ends in a clear result, never in a signal, a hang or a replaced file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "archive/atomic_file.h"
#include "lha/unlha.h"
#include "support/hostile_harness.h"
#include "support/write_fixture.h"

namespace {

using namespace lha::testing;
namespace r = lha::result;
using Bytes = std::vector<std::uint8_t>;

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

#ifdef UNLHA_PATH
// The archive cut to half its size at random moments while "x" or "t" reads it: the run ends
// with a result (never SIGBUS), and extraction leaves no temporary file and no partial file.
TEST(ChangingArchive, ShrinkingWhileReadIsAnErrorNeverASignal) {
    ScratchDir dir;
    const Bytes big = textBytes(24 << 20, 31);
    writeFile(dir / "big.txt", big);
    const std::string archive = dir / "S.LZH";
    ASSERT_EQ(unlha("a " + quoted(archive) + " " + quoted(dir / "big.txt")), r::kOk);
    const Bytes whole = readFile(archive);
    const std::string extracted = dir / ("dest" + dir.path() + "/big.txt");

    std::mt19937 random(777);
    for (const char* verb : {"x", "t"}) {
        std::vector<std::string> args{verb, archive};
        if (std::string(verb) == "x") args = {"x", "-c", archive, dir / "dest/"};
        writeFile(archive, whole);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(waitExit(spawnUnlha(args)), r::kOk) << verb;
        const auto full = std::chrono::duration_cast<std::chrono::microseconds>(
                              std::chrono::steady_clock::now() - start)
                              .count();
        std::uniform_int_distribution<long> moment(0, full * 3 / 4);
        int failed = 0;
        for (int trial = 0; trial < 12; ++trial) {
            SCOPED_TRACE(std::string(verb) + " trial " + std::to_string(trial));
            std::filesystem::remove_all(dir / "dest");
            writeFile(archive, whole);
            const int pid = spawnUnlha(args);
            ASSERT_GT(pid, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
            ASSERT_EQ(::truncate(archive.c_str(), static_cast<off_t>(whole.size() / 2)), 0);
            const int code = waitExit(pid);
            EXPECT_NE(code, -1) << "ended by a signal";
            if (code != r::kOk) {
                ++failed;
                EXPECT_EQ(code, r::kBrokenArchive);
            }
            if (std::string(verb) == "x" && exists(dir / "dest")) {
                const auto where = std::filesystem::path(extracted).parent_path().string();
                if (exists(where)) {
                    EXPECT_TRUE(tempFilesIn(where).empty());
                }
                if (exists(extracted)) {
                    EXPECT_TRUE(readFile(extracted) == big) << "partial file";
                }
            }
            if (HasFailure()) return;
        }
        EXPECT_GT(failed, 0) << verb << ": no cut landed while the archive was read";
    }
}
#endif

// A FIFO or a device named as the archive: every verb refuses it at once with a clear result
// and leaves it what it was. (Before, a FIFO blocked "l", "t", "x" and "d" for ever, and "a"
// replaced the FIFO or the device with a regular file.)
TEST(ChangingArchive, NonRegularArchivePathsAreRefusedByEveryVerb) {
    ScratchDir dir;
    writeFile(dir / "in.txt", "input\n");
    struct Node {
        const char* what;
        std::string path;
        mode_t type;
    };
    std::vector<Node> nodes{{"fifo", dir / "FIFO.LZH", S_IFIFO}};
    ASSERT_EQ(::mkfifo(nodes[0].path.c_str(), 0644), 0);
    // A null device of our own (as root): never the system's /dev/null.
    if (::mknod((dir / "DEV.LZH").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0)
        nodes.push_back({"character device", dir / "DEV.LZH", S_IFCHR});
    makeDirs(dir / "FOLDER.LZH");
    nodes.push_back({"folder", dir / "FOLDER.LZH", S_IFDIR});
    for (const Node& node : nodes) {
        for (const std::string verb : {"l", "t", "x", "d", "a", "s"}) {
            SCOPED_TRACE(std::string(node.what) + ", " + verb);
            std::string command = verb + " " + quoted(node.path);
            if (verb == "x" || verb == "s") command += " " + quoted(dir / "out/");
            if (verb == "d") command += " in.txt";
            if (verb == "a") command += " " + quoted(dir / "in.txt");
            const auto run = lha::hostile::runGuarded(command, 10);
            ASSERT_TRUE(run.ended) << "blocked or crashed";
            EXPECT_EQ(run.code, r::kCannotOpen) << run.output;
            EXPECT_NE(run.output.find("not a regular file"), std::string::npos) << run.output;
            struct stat st {};
            ASSERT_EQ(::lstat(node.path.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & S_IFMT, node.type) << "replaced";
        }
    }
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
}

// A read-only archive stays as it is, for root too: a rewrite needs write permission on the
// archive itself. (Its folder being writable is not enough; before, "a" and "d" replaced it.)
TEST(ChangingArchive, ReadOnlyArchiveIsNotRewritten) {
    ScratchDir dir;
    writeFile(dir / "one.txt", "one\n");
    writeFile(dir / "two.txt", "two\n");
    const std::string archive = dir / "RO.LZH";
    ASSERT_EQ(unlha("a " + quoted(archive) + " " + quoted(dir / "one.txt")), r::kOk);
    ASSERT_EQ(::chmod(archive.c_str(), 0444), 0);
    const Bytes before = readFile(archive);
    for (const std::string& command : {"a " + quoted(archive) + " " + quoted(dir / "two.txt"),
                                       "d " + quoted(archive) + " one.txt"}) {
        SCOPED_TRACE(command);
        std::string output;
        EXPECT_EQ(unlha(command, &output), r::kCannotWrite) << output;
        EXPECT_NE(output.find("read-only"), std::string::npos) << output;
        EXPECT_EQ(readFile(archive), before);
        struct stat st {};
        ASSERT_EQ(::stat(archive.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0444u);
    }
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
}

}  // namespace
