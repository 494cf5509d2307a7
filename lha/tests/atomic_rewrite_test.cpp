// Atomic rewrites: a write fault in the middle, the tool killed during a large add, stale
// temporary files of ours and live ones.
#include "archive/atomic_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "archive/add.h"
#include "archive/archive_reader.h"
#include "command/writing_verbs.h"
#include "support/write_fixture.h"

namespace {

using namespace lha::test;

std::int16_t add(const std::string& archive, const std::vector<std::string>& inputs) {
    lha::CommandOutput output;
    return lha::addToArchive(archive, inputs, {}, output);
}

// Runs `body` in a child whose files may not grow past `limit` bytes (writes then fail with
// EFBIG), and returns the child's result.
template <class Body>
int withFileSizeLimit(rlim_t limit, Body body) {
    pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl {
            limit, limit
        };
        ::setrlimit(RLIMIT_FSIZE, &rl);
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(AtomicRewrite, AWriteFaultMidwayLeavesTheOriginalAndNoTempFile) {
    TempDir dir;
    writeFile(dir / "old.txt", textBytes(200000, 1));
    writeFile(dir / "big.bin", randomBytes(2 << 20, 2));
    std::string archive = dir / "x.lzh";
    ASSERT_EQ(add(archive, {dir / "old.txt"}), 0);
    auto before = readFile(archive);

    // The copy of the old entries fits; the new 2 MiB entry does not.
    rlim_t limit = before.size() + 100000;
    EXPECT_EQ(withFileSizeLimit(limit, [&] { return add(archive, {dir / "big.bin"}); }),
              lha::result::kCannotWrite);
    EXPECT_EQ(readFile(archive), before);
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());

    // The same for a delete: the kept entry cannot be copied.
    writeFile(dir / "old2.txt", textBytes(200000, 5));
    ASSERT_EQ(add(archive, {dir / "old2.txt"}), 0);
    before = readFile(archive);
    EXPECT_EQ(withFileSizeLimit(1000,
                                [&] {
                                    lha::CommandOutput output;
                                    return lha::deleteFromArchive(archive, {"old.txt"}, output);
                                }),
              lha::result::kCannotWrite);
    EXPECT_EQ(readFile(archive), before);
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
}

TEST(AtomicRewrite, OnlyStaleTempFilesOfOurExactShapeGo) {
    TempDir dir;
    const std::string prefix(lha::kTempPrefix);
    const std::string stale = prefix + "0123456789abcdef";
    writeFile(dir / stale, "half an archive");
    // Someone else's files that merely look like ours: a near shape, and a link of our shape.
    const std::vector<std::string> notOurs = {prefix + "notes.txt", prefix + "0123456789ABCDEF",
                                              prefix + "0123456789abcde", "x" + stale};
    for (const auto& name : notOurs) writeFile(dir / name, "not ours\n");
    const std::string link = prefix + "fedcba9876543210";
    ASSERT_EQ(::symlink("stale-looking", (dir / link).c_str()), 0);

    auto live = lha::AtomicFile::create(dir / "y.lzh");
    ASSERT_TRUE(live.ok());
    EXPECT_FALSE(exists(dir / stale)) << "removed by the next write in the folder";
    for (const auto& name : notOurs) EXPECT_TRUE(exists(dir / name)) << name;
    EXPECT_TRUE(exists(dir / link));

    // A writer that is alive (its file locked) keeps its file through another clean-up.
    const std::size_t withLive = tempFilesIn(dir.path()).size();
    const int folder = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    lha::removeStaleTempFiles(folder);
    EXPECT_EQ(tempFilesIn(dir.path()).size(), withLive);
    { auto abandoned = std::move(*live); }
    EXPECT_EQ(tempFilesIn(dir.path()).size(), withLive - 1) << "an uncommitted file is removed";
    EXPECT_FALSE(exists(dir / "y.lzh"));
    ::close(folder);

    // "a" of the folder stores the look-alikes and leaves out only the exact shape.
    writeFile(dir / stale, "left by a killed run");
    TempDir elsewhere;
    const std::string archive = elsewhere / "folder.lzh";
    ASSERT_EQ(add(archive, {dir.path()}), 0);
    const auto stored = decodeArchive(archive);
    std::size_t lookAlikes = 0;
    for (const auto& [path, bytes] : stored) {
        EXPECT_FALSE(path.ends_with("/" + stale)) << path;
        for (const auto& name : notOurs)
            if (path.ends_with("/" + name)) ++lookAlikes;
    }
    EXPECT_EQ(lookAlikes, notOurs.size());
}

#ifdef UNLHA_PATH
TEST(AtomicRewrite, KilledDuringALargeAddLeavesOldOrCompleteArchive) {
    TempDir dir;
    writeFile(dir / "old.txt", textBytes(100000, 3));
    writeFile(dir / "large.bin", textBytes(96 << 20, 4));
    std::string archive = dir / "x.lzh";
    ASSERT_EQ(add(archive, {dir / "old.txt"}), 0);
    auto before = readFile(archive);

    pid_t pid = ::fork();
    if (pid == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execl(UNLHA_PATH, UNLHA_PATH, "a", archive.c_str(), (dir / "large.bin").c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Kill it once its temporary file has grown (or once it has finished, whichever is first).
    for (int i = 0; i < 6000; ++i) {
        auto temps = tempFilesIn(dir.path());
        struct stat st {};
        if (!temps.empty() && ::stat((dir / temps[0]).c_str(), &st) == 0 && st.st_size > 65536)
            break;
        if (::waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    } else {
        std::printf("  (the add finished before it could be killed; checked the result only)\n");
    }

    auto after = readFile(archive);
    if (after != before) {  // the rename happened: then it is the whole new archive
        auto decoded = decodeArchive(archive);
        EXPECT_EQ(decoded.size(), 2u);
    }
    // The next write into the folder clears what the killed run left.
    writeFile(dir / "next.txt", "next\n");
    ASSERT_EQ(add(archive, {dir / "next.txt"}), 0);
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
    decodeArchive(archive);
}
#endif

#if defined(UNLHA_PATH) && defined(SYNC_RECORDER_PATH)
std::string fileId(const struct stat& st) {
    return std::to_string(st.st_dev) + ":" + std::to_string(st.st_ino);
}

// A rewrite is durable in this order: the new file flushed, then renamed over the old one,
// then its folder flushed (which makes the rename itself durable). Any other order can leave a
// crash with an empty or old archive under the name. The calls are recorded by a preloaded
// library, for a, d and s.
TEST(AtomicRewrite, FlushesTheNewFileBeforeItsRenameAndTheFolderAfter) {
    TempDir dir;
    for (const char* name : {"one.txt", "two.txt", "three.txt"})
        writeFile(dir / name, textBytes(30000, static_cast<std::uint32_t>(name[1])));
    const std::string archive = dir / "A.LZH";
    ASSERT_EQ(
        unlha("a \"" + archive + "\" \"" + (dir / "one.txt") + "\" \"" + (dir / "two.txt") + "\""),
        0);
    makeDirs(dir / "out");
    struct Rewrite {
        std::vector<std::string> args;
        std::string target;
    };
    const Rewrite rewrites[] = {
        {{"a", archive, dir / "three.txt"}, archive},
        {{"d", archive, lha::storedPathOf(dir / "one.txt")}, archive},
        {{"s", archive, dir / "out/"}, dir / "out/A.EXE"},
    };
    const std::string log = dir / "sync.log";
    for (const Rewrite& rewrite : rewrites) {
        SCOPED_TRACE(rewrite.args[0]);
        ::unlink(log.c_str());
        std::vector<std::string> argv{"env", "SYNC_RECORDER_LOG=" + log,
                                      std::string("LD_PRELOAD=") + SYNC_RECORDER_PATH,
                                      "ASAN_OPTIONS=verify_asan_link_order=0", UNLHA_PATH};
        argv.insert(argv.end(), rewrite.args.begin(), rewrite.args.end());
        std::string output;
        ASSERT_EQ(runProgram(argv, "", &output), 0) << output;
        struct stat file {
        }, folder{};
        ASSERT_EQ(::stat(rewrite.target.c_str(), &file), 0);
        const std::string name = rewrite.target.substr(rewrite.target.rfind('/') + 1);
        ASSERT_EQ(::stat(rewrite.target.substr(0, rewrite.target.rfind('/')).c_str(), &folder), 0);

        const Bytes bytes = readFile(log);
        std::vector<std::string> calls;
        std::string line;
        for (std::uint8_t b : bytes) {
            if (b != '\n') {
                line += static_cast<char>(b);
                continue;
            }
            calls.push_back(line);
            line.clear();
        }
        const auto at = [&](const std::string& call) {
            return std::find(calls.begin(), calls.end(), call) - calls.begin();
        };
        const auto placed = at("place " + fileId(file) + " " + name);
        ASSERT_LT(placed, std::ssize(calls)) << "never put under its name:\n" << output;
        const auto flushed = at("sync reg " + fileId(file));
        EXPECT_LT(flushed, placed) << "the new file was not flushed before its rename";
        const auto afterPlace =
            std::find(calls.begin() + placed, calls.end(), "sync dir " + fileId(folder)) -
            calls.begin();
        EXPECT_LT(afterPlace, std::ssize(calls)) << "the folder was not flushed after the rename";
    }
}
#endif

}  // namespace
