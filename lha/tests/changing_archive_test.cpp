// Archives that other programs change underneath the engine, and archive paths that are not
// files: a shrinking archive during "x" and "t", FIFOs and devices named as the archive, and
// read-only archives. Each ends in a clear result, never in a signal, a hang or a replaced file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "archive/add.h"
#include "archive/archive_reader.h"
#include "archive/atomic_file.h"
#include "archive/entry_data.h"
#include "lha/unlha.h"
#include "support/hostile_harness.h"
#include "support/write_fixture.h"

namespace {

using namespace lha::test;
namespace r = lha::result;
using Bytes = std::vector<std::uint8_t>;

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

#ifdef UNLHA_PATH
// The archive cut to half its size at random moments while "x" or "t" reads it: the run ends
// with a result (never SIGBUS), and extraction leaves no temporary file and no partial file.
TEST(ChangingArchive, ShrinkingWhileReadIsAnErrorNeverASignal) {
    TempDir dir;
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
    TempDir dir;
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
            const auto run = lha::test::runGuarded(command, 10);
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
    TempDir dir;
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

#ifdef UNLHA_PATH
// The entry paths of a complete, valid archive (sound headers, an end marker, every CRC right).
std::optional<std::set<std::string>> validEntries(const std::string& path) {
    auto reader = lha::ArchiveReader::open(path);
    if (!reader || !reader->walkStatus() || !reader->hasEndMarker()) return std::nullopt;
    std::set<std::string> paths;
    lha::VectorSink sink;
    for (const auto& e : reader->entries()) {
        if (!lha::readEntryData(*reader, e, sink)) return std::nullopt;
        paths.insert(e.path);
    }
    return paths;
}

// Two writers at once, each adding its own files to one archive and deleting every other one
// again, a few hundred commands in all. Each checks the archive after every step of its own;
// afterwards every add that succeeded and was not undone by a successful delete is there, and
// nothing else. (Without a lock two writers lost changes in nearly every round, and a rewrite
// that reopened the archive by name copied from another writer's version: a damaged archive.)
TEST(ChangingArchive, ConcurrentWritersTakeTurnsAndLoseNothing) {
    TempDir dir;
    const std::string archive = dir / "SHARED.LZH";
    writeFile(dir / "base.txt", textBytes(20000, 1));
    ASSERT_EQ(unlha("a " + quoted(archive) + " " + quoted(dir / "base.txt")), r::kOk);
    constexpr int kSteps = 120;
    struct Writer {
        char tag;
        std::string log;
        int pid = -1;
    };
    Writer writers[] = {{'p', dir / "p.log"}, {'q', dir / "q.log"}};
    for (Writer& w : writers) {
        for (int i = 0; i < kSteps; ++i)
            writeFile(
                dir / (std::string(1, w.tag) + std::to_string(i) + ".txt"),
                textBytes(static_cast<std::size_t>(3000 + 97 * i), static_cast<std::uint32_t>(i)));
        w.pid = ::fork();
        ASSERT_GE(w.pid, 0);
        if (w.pid != 0) continue;
        // The child: its steps, one line per command ("a|d PATH CODE"), and "invalid" when it
        // found the archive damaged after a step.
        std::FILE* log = std::fopen(w.log.c_str(), "w");
        for (int i = 0; i < kSteps; ++i) {
            const std::string file = dir / (std::string(1, w.tag) + std::to_string(i) + ".txt");
            const std::string stored = file.substr(1);
            const int added = waitExit(spawnUnlha({"a", archive, file}));
            std::fprintf(log, "a %s %d\n", stored.c_str(), added);
            if (!validEntries(archive)) std::fprintf(log, "invalid\n");
            if (i % 2 == 1) continue;
            const int deleted = waitExit(spawnUnlha({"d", archive, stored}));
            std::fprintf(log, "d %s %d\n", stored.c_str(), deleted);
            if (!validEntries(archive)) std::fprintf(log, "invalid\n");
        }
        std::fclose(log);
        ::_exit(0);
    }
    for (Writer& w : writers) ASSERT_EQ(waitExit(w.pid), 0);

    std::set<std::string> expected{(dir / "base.txt").substr(1)};
    int busy = 0, commands = 0;
    for (const Writer& w : writers) {
        std::FILE* log = std::fopen(w.log.c_str(), "r");
        ASSERT_NE(log, nullptr);
        char verb[4], path[4096];
        int code = 0;
        while (std::fscanf(log, "%3s", verb) == 1) {
            ASSERT_NE(std::string(verb), "invalid") << "the archive was damaged after a step";
            ASSERT_EQ(std::fscanf(log, "%4095s %d", path, &code), 2);
            ++commands;
            if (code == r::kArchiveBusy) {
                ++busy;
                continue;
            }
            // A delete of a file whose add was busy finds nothing: that is fine too.
            if (std::string(verb) == "d" && code == r::kNoMatch) continue;
            ASSERT_EQ(code, r::kOk) << verb << " " << path;
            if (std::string(verb) == "a")
                expected.insert(path);
            else
                expected.erase(path);
        }
        std::fclose(log);
    }
    std::printf("concurrent writers: %d commands, %d busy\n", commands, busy);
    // Each rewrite takes milliseconds: a writer that waits its turn never waits 5 seconds.
    EXPECT_EQ(busy, 0);
    const auto entries = validEntries(archive);
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(*entries, expected);
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
}

// Two writers that create one archive at once, each adding its own files one command at a time:
// the one that finds the archive made meanwhile by the other takes its turn on it, so every
// command succeeds and every file is there. (The second writer's first command was "busy"
// nearly every time, and its file missing.) Repeated, for the moment the race needs.
TEST(ChangingArchive, TwoWritersCreatingOneArchiveBothSucceed) {
    TempDir dir;
    constexpr int kRounds = 12, kFiles = 3;
    writeFile(dir / "both.txt", "in both\n");
    for (const char tag : {'p', 'q'})
        for (int i = 0; i < kFiles; ++i)
            writeFile(
                dir / (std::string(1, tag) + std::to_string(i) + ".txt"),
                textBytes(static_cast<std::size_t>(2000 + 131 * i), static_cast<std::uint32_t>(i)));
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const std::string archive = dir / ("C" + std::to_string(round) + ".LZH");
        int start[2];
        ASSERT_EQ(::pipe(start), 0);
        int pids[2];
        for (int w = 0; w < 2; ++w) {
            pids[w] = ::fork();
            ASSERT_GE(pids[w], 0);
            if (pids[w] != 0) continue;
            // The child: waits for the start, then its adds; it exits with the first result
            // that is not 0.
            ::close(start[1]);
            char go;
            if (::read(start[0], &go, 1) != 1) ::_exit(98);
            for (int i = 0; i < kFiles; ++i) {
                const std::string file =
                    dir / (std::string(1, "pq"[w]) + std::to_string(i) + ".txt");
                // The first adds a file both add too: the later one replaces the earlier.
                std::vector<std::string> args{"a", archive, file};
                if (i == 0) args.push_back(dir / "both.txt");
                const int code = waitExit(spawnUnlha(args));
                if (code != r::kOk) ::_exit(code);
            }
            ::_exit(0);
        }
        ::close(start[0]);
        ASSERT_EQ(::write(start[1], "gg", 2), 2);
        ::close(start[1]);
        for (int pid : pids) EXPECT_EQ(waitExit(pid), r::kOk);
        std::set<std::string> expected{(dir / "both.txt").substr(1)};
        for (const char tag : {'p', 'q'})
            for (int i = 0; i < kFiles; ++i)
                expected.insert(
                    (dir / (std::string(1, tag) + std::to_string(i) + ".txt")).substr(1));
        const auto entries = validEntries(archive);
        ASSERT_TRUE(entries.has_value());
        EXPECT_EQ(*entries, expected);
        auto reader = lha::ArchiveReader::open(archive);
        ASSERT_TRUE(reader.ok());
        EXPECT_EQ(reader->entries().size(), expected.size()) << "a path stored twice";
        if (HasFailure()) return;
    }
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
}

// A writer that cannot get the lock in time gives up with "archive busy" and changes nothing;
// the lock is on the file, so a symlink to the archive waits for it too.
TEST(ChangingArchive, AWriterThatCannotGetTheLockIsBusy) {
    TempDir dir;
    const std::string archive = dir / "L.LZH";
    writeFile(dir / "one.txt", "one\n");
    ASSERT_EQ(unlha("a " + quoted(archive) + " " + quoted(dir / "one.txt")), r::kOk);
    ASSERT_EQ(::symlink("L.LZH", (dir / "link.lzh").c_str()), 0);
    const Bytes before = readFile(archive);
    const int held = ::open(archive.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const int pid = spawnUnlha({"a", dir / "link.lzh", dir / "one.txt"});
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(waitExit(pid), r::kArchiveBusy);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    ::close(held);
    EXPECT_EQ(readFile(archive), before);
    EXPECT_TRUE(tempFilesIn(dir.path()).empty());
}
#endif

// Another program that replaces the archive while "a" or "d" rewrites it (renaming another
// archive over it, or changing one byte of it in place, which leaves its size as it was): the
// rewrite gives "archive busy" and the other program's bytes stay. The change comes from the
// progress callback, once the rewrite has its lock and has read the archive.
TEST(ChangingArchive, ARewriteKeepsWhatAnotherProgramPutThereMeanwhile) {
    TempDir dir;
    for (const char* name : {"one.txt", "two.txt", "three.txt"})
        writeFile(dir / name, textBytes(5000, static_cast<std::uint32_t>(name[1])));
    const std::string archive = dir / "A.LZH";
    const std::string other = dir / "OTHER.LZH";
    ASSERT_EQ(unlha("a " + quoted(archive) + " " + quoted(dir / "one.txt") + " " +
                    quoted(dir / "two.txt")),
              r::kOk);
    ASSERT_EQ(unlha("a " + quoted(other) + " " + quoted(dir / "three.txt")), r::kOk);
    const Bytes original = readFile(archive);
    const Bytes replacement = readFile(other);
    // The archive as the byte change leaves it: one byte of one.txt's data.
    Bytes changed = original;
    changed[original.size() / 2] ^= 0x20;

    struct Interference {
        const char* what;
        std::function<void()> act;
        const Bytes& after;
    };
    const Interference interferences[] = {
        {"another archive renamed over it",
         [&] {
             writeFile(other, replacement);
             ASSERT_EQ(::rename(other.c_str(), archive.c_str()), 0);
         },
         replacement},
        {"one byte changed in place",
         [&] {
             const int fd = ::open(archive.c_str(), O_WRONLY);
             ASSERT_GE(fd, 0);
             const std::uint8_t byte = changed[original.size() / 2];
             ASSERT_EQ(::pwrite(fd, &byte, 1, static_cast<off_t>(original.size() / 2)), 1);
             ::close(fd);
         },
         changed},
    };
    const std::string commands[] = {
        "a " + quoted(archive) + " " + quoted(dir / "three.txt"),
        "d " + quoted(archive) + " " + quoted(lha::storedPathOf(dir / "one.txt")),
    };
    for (const std::string& command : commands) {
        for (const Interference& interference : interferences) {
            SCOPED_TRACE(command + ": " + interference.what);
            writeFile(archive, original);
            // An old time, so that a change within the same clock tick still shows in it.
            const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
            ASSERT_EQ(::utimensat(AT_FDCWD, archive.c_str(), old, 0), 0);
            bool done = false;
            lha::UnLhaSetProgressCallback([&](const lha::Progress&) {
                if (!done) interference.act();
                done = true;
                return true;
            });
            const std::int16_t previous = UnLhaSetCursorMode(1);
            std::string output;
            const std::int16_t code = UnLha(command, output);
            UnLhaSetCursorMode(previous);
            lha::UnLhaSetProgressCallback({});
            ASSERT_TRUE(done);
            EXPECT_EQ(code, r::kArchiveBusy) << output;
            EXPECT_EQ(readFile(archive), interference.after);
            EXPECT_TRUE(tempFilesIn(dir.path()).empty());
        }
    }
}

}  // namespace
