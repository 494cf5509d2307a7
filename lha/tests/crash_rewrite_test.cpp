// Crash-safe rewrites of "a", "d" and "s" and crash-safe extraction: the command-line tool
// killed with SIGKILL at random moments, and runs whose files may not grow past a limit (a full
// disk). Afterwards the target is either its old bytes or a complete, valid new file, never a mix,
// and at most the killed run's own temporary file is left, which the next run removes. Also: a
// folder where no temporary file can be made fails before any work, a symlinked archive keeps its
// link, and the archive's mode and group survive.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/atomic_file.h"
#include "archive/entry_data.h"
#include "lha/unlha.h"
#include "support/write_fixture.h"

namespace {

using namespace lha::test;
namespace r = lha::result;
using Bytes = std::vector<std::uint8_t>;

// Kills per command. Each trial costs about one whole run.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kTrials = 30;  // the sanitizer build is several times slower; fewer kills there
constexpr int kExtractTrials = 10;
#else
constexpr int kTrials = 200;
constexpr int kExtractTrials = 24;
#endif

class NullSink final : public lha::OutputSink {
  public:
    lha::Status write(std::span<const std::uint8_t>) override { return {}; }
};

// The entry paths of a complete, valid archive (every header sound, an end marker, every CRC
// right), or nothing.
std::optional<std::set<std::string>> validEntries(const std::string& path) {
    auto reader = lha::ArchiveReader::open(path);
    if (!reader || !reader->walkStatus() || !reader->hasEndMarker()) return std::nullopt;
    std::set<std::string> paths;
    NullSink sink;
    for (const auto& e : reader->entries()) {
        if (!lha::readEntryData(*reader, e, sink)) return std::nullopt;
        paths.insert(e.path);
    }
    return paths;
}

// What "a" stores for an absolute input path: the path without its leading '/'.
std::string storedPathOf(const std::string& fsPath) {
    return fsPath.substr(fsPath.find_first_not_of('/'));
}

ino_t inodeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

std::vector<std::string> argvFor(const std::vector<std::string>& args) {
    std::vector<std::string> argv{UNLHA_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// Runs unlha with its files capped at `limit` bytes: writes past it fail with EFBIG.
int runWithFileLimit(const std::vector<std::string>& args, rlim_t limit) {
    const auto argv = argvFor(args);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit rl {
            limit, limit
        };
        ::setrlimit(RLIMIT_FSIZE, &rl);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        std::vector<char*> cargv;
        for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
        cargv.push_back(nullptr);
        ::execv(UNLHA_PATH, cargv.data());
        ::_exit(127);
    }
    return waitExit(pid);
}

// One rewrite under trial: the file it replaces, how to put back its old bytes, the command,
// and what the complete new file holds.
struct Rewrite {
    const char* verb;
    std::string target;                // the file the command replaces
    std::vector<std::string> folders;  // where its temporary files go
    Bytes oldBytes;
    std::vector<std::string> args;
    std::set<std::string> newEntries;
};

class CrashRewrite : public ::testing::Test {
  protected:
    void SetUp() override {
        // Eight entries of incompressible data (stored), 4 MiB in all, and a text to add.
        for (int i = 0; i < 8; ++i) {
            const std::string name = "part" + std::to_string(i) + ".bin";
            writeFile(dir_ / name, randomBytes(512 << 10, static_cast<std::uint32_t>(i + 1)));
            names_.insert(name);
        }
        writeFile(dir_ / "added.txt", textBytes(512 << 10, 99));
        archive_ = dir_ / "BIG.LZH";
        std::string command = "a \"" + archive_ + "\"";
        for (const auto& n : names_) command += " \"" + (dir_ / n) + "\"";
        ASSERT_EQ(unlha(command), r::kOk);
        ASSERT_TRUE(validEntries(archive_).has_value());
    }

    Rewrite adding() {
        std::set<std::string> entries = storedNames();
        entries.insert(storedPathOf(dir_ / "added.txt"));
        return {"a",
                archive_,
                {dir_.path()},
                readFile(archive_),
                {"a", archive_, dir_ / "added.txt"},
                entries};
    }
    Rewrite deleting() {
        std::set<std::string> entries = storedNames();
        entries.erase(storedPathOf(dir_ / "part3.bin"));
        return {"d",
                archive_,
                {dir_.path()},
                readFile(archive_),
                {"d", archive_, dir_.path() + "/", "part3.bin"},
                entries};
    }
    Rewrite selfExtractor() {
        // The old program is one made from a small archive, so old and new differ.
        const std::string out = dir_ / "sfx";
        makeDirs(out);
        const std::string small = dir_ / "SMALL/BIG.LZH";
        makeDirs(dir_ / "SMALL");
        EXPECT_EQ(unlha("a \"" + small + "\" \"" + (dir_ / "added.txt") + "\""), r::kOk);
        EXPECT_EQ(unlha("s \"" + small + "\" \"" + out + "/\" -jw2"), r::kOk);
        const std::string exe = out + "/BIG.EXE";
        return {"s", exe, {out}, readFile(exe), {"s", archive_, out + "/", "-jw2"}, storedNames()};
    }

    std::set<std::string> storedNames() const {
        std::set<std::string> stored;
        for (const auto& n : names_) stored.insert(storedPathOf(dir_ / n));
        return stored;
    }

    static std::size_t tempFileCount(const Rewrite& w) {
        std::size_t count = 0;
        for (const auto& f : w.folders) count += tempFilesIn(f).size();
        return count;
    }

    // The target is its old bytes (then it was never replaced) or the complete new file.
    static void expectOldOrNew(const Rewrite& w, ino_t oldInode, const std::string& when) {
        if (inodeOf(w.target) == oldInode) {
            EXPECT_EQ(readFile(w.target), w.oldBytes) << when << ": changed in place";
            return;
        }
        const auto entries = validEntries(w.target);
        ASSERT_TRUE(entries.has_value()) << when << ": the new file is not a complete archive";
        EXPECT_EQ(*entries, w.newEntries) << when;
    }

    static void restore(const Rewrite& w) { writeFile(w.target, w.oldBytes); }

    void killTrials(const Rewrite& w) {
        // How long an undisturbed run takes sets the range of the kill moments.
        restore(w);
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(waitExit(spawnUnlha(w.args)), r::kOk);
        const auto full = std::chrono::duration_cast<std::chrono::microseconds>(
            std::chrono::steady_clock::now() - start);
        expectOldOrNew(w, 0, "an undisturbed run");
        std::mt19937 random(12345);
        std::uniform_int_distribution<long> moment(0, full.count() * 6 / 5);
        int replaced = 0, kept = 0;
        restore(w);
        for (int trial = 0; trial < kTrials; ++trial) {
            const ino_t oldInode = inodeOf(w.target);
            const pid_t pid = spawnUnlha(w.args);
            ASSERT_GT(pid, 0);
            std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            const std::string when = std::string(w.verb) + " trial " + std::to_string(trial);
            expectOldOrNew(w, oldInode, when);
            if (inodeOf(w.target) == oldInode) {
                ++kept;
            } else {
                ++replaced;
                restore(w);
            }
            // Each run removes what killed runs left before it starts its own.
            EXPECT_LE(tempFileCount(w), 1u) << when;
            if (HasFailure()) return;
        }
        // Some kills land before the rename and some after; both outcomes must have been seen
        // for the trials to mean anything.
        std::printf("%s: %d kills before the rename, %d after\n", w.verb, kept, replaced);
        RecordProperty(std::string(w.verb) + "_kept", kept);
        RecordProperty(std::string(w.verb) + "_replaced", replaced);
        EXPECT_GT(kept, 0) << w.verb << ": no kill landed before the rename";
        // The next undisturbed run leaves no temporary file at all.
        restore(w);
        EXPECT_EQ(waitExit(spawnUnlha(w.args)), r::kOk);
        EXPECT_EQ(tempFileCount(w), 0u) << w.verb;
    }

    void fullDiskTrials(const Rewrite& w) {
        restore(w);
        ASSERT_EQ(waitExit(spawnUnlha(w.args)), r::kOk);
        const auto newSize = static_cast<rlim_t>(readFile(w.target).size());
        for (int step = 0; step < 8; ++step) {
            restore(w);
            const ino_t oldInode = inodeOf(w.target);
            // Small limits are hit while copying, larger ones while writing new data.
            const rlim_t limit = step == 0 ? 0 : newSize * static_cast<rlim_t>(step) / 8;
            SCOPED_TRACE(std::string(w.verb) + " limit " + std::to_string(limit));
            EXPECT_EQ(runWithFileLimit(w.args, limit), r::kCannotWrite);
            EXPECT_EQ(inodeOf(w.target), oldInode);
            EXPECT_EQ(readFile(w.target), w.oldBytes);
            EXPECT_EQ(tempFileCount(w), 0u) << "a failed run removes its temporary file";
        }
    }

    TempDir dir_;
    std::string archive_;
    std::set<std::string> names_;
};

#ifdef UNLHA_PATH
TEST_F(CrashRewrite, KilledAddLeavesOldOrNew) {
    killTrials(adding());
}
TEST_F(CrashRewrite, KilledDeleteLeavesOldOrNew) {
    killTrials(deleting());
}
TEST_F(CrashRewrite, KilledSelfExtractorLeavesOldOrNew) {
    killTrials(selfExtractor());
}

TEST_F(CrashRewrite, FullDiskLeavesTheOldBytes) {
    fullDiskTrials(adding());
    fullDiskTrials(deleting());
    fullDiskTrials(selfExtractor());
}
#endif

// Extraction killed at random moments while it writes a large entry, each time followed by an
// undisturbed second run into the same folder: no final name ever holds a partial file, a kill
// leaves at most the temporary files it was writing (none where files are written unnamed), and
// the second run removes them.
class CrashExtract : public ::testing::Test {
  protected:
    void SetUp() override {
        expected_["small1.txt"] = textBytes(3000, 21);
        expected_["big.txt"] = textBytes(16 << 20, 22);
        expected_["small2.txt"] = textBytes(3000, 23);
        makeDirs(dir_ / "in");
        std::string command = "a \"" + (dir_ / "in/X.LZH") + "\"";
        for (const auto& [name, bytes] : expected_) {
            writeFile(dir_ / ("in/" + name), bytes);
            command += " \"" + (dir_ / ("in/" + name)) + "\"";
        }
        ASSERT_EQ(unlha(command), r::kOk);
        // Stored from the root: the files land in the input folder's path below dest.
        folder_ = dir_ / ("dest/" + storedPathOf(dir_ / "in"));
    }

    struct Found {
        std::size_t temps = 0;  // our temporary files
        std::size_t files = 0;  // the archive's, each whole
    };
    // The files below the destination's folder: every name that is not a temporary file of ours
    // must be one of the archive's with its whole content.
    Found checkFolder(const std::string& when) {
        Found found;
        if (!exists(folder_)) return found;
        for (const auto& e : std::filesystem::directory_iterator(folder_)) {
            const std::string name = e.path().filename().string();
            if (lha::isTempName(name)) {
                ++found.temps;
                continue;
            }
            const auto it = expected_.find(name);
            EXPECT_NE(it, expected_.end()) << when << ": unexpected " << name;
            if (it != expected_.end()) {
                EXPECT_TRUE(readFile(folder_ + "/" + name) == it->second)
                    << when << ": " << name << " is there, but not whole";
                ++found.files;
            }
        }
        return found;
    }

    std::vector<std::string> args() const { return {"x", "-c", dir_ / "in/X.LZH", dir_ / "dest/"}; }

    TempDir dir_;
    std::map<std::string, Bytes> expected_;
    std::string folder_;
};

#ifdef UNLHA_PATH
TEST_F(CrashExtract, KilledExtractionLeavesWholeFilesAndTheNextRunClearsUp) {
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(waitExit(spawnUnlha(args())), r::kOk);
    const auto full = std::chrono::duration_cast<std::chrono::microseconds>(
        std::chrono::steady_clock::now() - start);
    std::filesystem::remove_all(dir_ / "dest");
    std::mt19937 random(54321);
    std::uniform_int_distribution<long> moment(0, full.count());
    int leftTemp = 0, unfinished = 0;
    for (int trial = 0; trial < kExtractTrials; ++trial) {
        const std::string when = "trial " + std::to_string(trial);
        const pid_t pid = spawnUnlha(args());
        ASSERT_GT(pid, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const Found killed = checkFolder(when + ", killed");
        // One per entry being written: with several threads, more than one at once.
        EXPECT_LE(killed.temps, expected_.size()) << when;
        leftTemp += killed.temps > 0;
        unfinished += killed.files < expected_.size();
        ASSERT_EQ(waitExit(spawnUnlha(args())), r::kOk) << when;
        const Found again = checkFolder(when + ", run again");
        EXPECT_EQ(again.temps, 0u) << when << ": a stale file stayed";
        EXPECT_EQ(again.files, expected_.size()) << when;
        if (HasFailure()) return;
        std::filesystem::remove_all(dir_ / "dest");
    }
    std::printf("extraction: %d of %d kills left it unfinished, %d a temporary file\n", unfinished,
                kExtractTrials, leftTemp);
    // The trials mean something only if some kills came before the last file was whole.
    EXPECT_GT(unfinished, 0);
}
#endif

// A folder in which nothing can be created (immutable, which binds root too).
class ImmutableFolder {
  public:
    explicit ImmutableFolder(std::string path) : path_(std::move(path)) {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            set_ = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (fd >= 0) ::close(fd);
    }
    ~ImmutableFolder() {
        if (!set_) return;
        const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0) ::close(fd);
    }
    bool active() const { return set_; }

  private:
    std::string path_;
    bool set_ = false;
};

TEST(RewriteSafety, NoTemporaryFileIsAClearErrorBeforeAnyWork) {
    TempDir dir;
    const std::string locked = dir / "locked";
    makeDirs(locked);
    writeFile(dir / "input.txt", textBytes(4 << 20, 7));
    const std::string archive = locked + "/A.LZH";
    ASSERT_EQ(unlha("a \"" + archive + "\" \"" + (dir / "input.txt") + "\""), r::kOk);
    const Bytes before = readFile(archive);

    std::optional<ImmutableFolder> immutable;
    if (::geteuid() == 0) {
        immutable.emplace(locked);
        if (!immutable->active()) GTEST_SKIP() << "cannot make a folder immutable here";
    } else {
        ::chmod(locked.c_str(), 0555);
    }
    std::uint64_t bytesDone = 0;
    lha::UnLhaSetProgressCallback([&](const lha::Progress& p) {
        bytesDone = std::max(bytesDone, p.bytesDone);
        return true;
    });
    const std::int16_t previous = UnLhaSetCursorMode(1);
    for (const std::string& command : {"a \"" + archive + "\" \"" + (dir / "input.txt") + "\"",
                                       "d \"" + archive + "\" x/ input.txt"}) {
        SCOPED_TRACE(command);
        bytesDone = 0;
        std::string output;
        EXPECT_EQ(UnLha(command, output), r::kCannotWrite) << output;
        EXPECT_NE(output.find("A.LZH"), std::string::npos) << output;
        EXPECT_EQ(bytesDone, 0u) << "work was done before the temporary file failed";
    }
    UnLhaSetCursorMode(previous);
    lha::UnLhaSetProgressCallback({});
    immutable.reset();
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(readFile(archive), before);
    EXPECT_TRUE(tempFilesIn(locked).empty());
}

TEST(RewriteSafety, SymlinkedArchiveKeepsItsLinkModeAndGroup) {
    TempDir dir;
    makeDirs(dir / "real");
    makeDirs(dir / "links");
    writeFile(dir / "one.txt", "one\n");
    writeFile(dir / "two.txt", "two\n");
    const std::string real = dir / "real/A.LZH";
    const std::string link = dir / "links/A.LZH";
    ASSERT_EQ(unlha("a \"" + real + "\" \"" + (dir / "one.txt") + "\""), r::kOk);
    ASSERT_EQ(::symlink("../real/A.LZH", link.c_str()), 0);
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    // Another group: any one as root, else a supplementary group of ours when there is one.
    gid_t group = ::getegid();
    if (::geteuid() == 0) {
        group = 4242;
    } else {
        gid_t groups[64];
        const int n = ::getgroups(64, groups);
        for (int i = 0; i < n; ++i)
            if (groups[i] != group) group = groups[i];
    }
    ASSERT_EQ(::chown(real.c_str(), static_cast<uid_t>(-1), group), 0);

    for (const std::string& command :
         {"a \"" + link + "\" \"" + (dir / "two.txt") + "\"", "d \"" + link + "\" x/ one.txt"}) {
        SCOPED_TRACE(command);
        std::string output;
        ASSERT_EQ(UnLha(command, output), r::kOk) << output;
        struct stat st {};
        ASSERT_EQ(::lstat(link.c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link was replaced";
        char target[256] = {};
        ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
        EXPECT_STREQ(target, "../real/A.LZH");
        ASSERT_EQ(::stat(real.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        EXPECT_EQ(st.st_gid, group);
        EXPECT_TRUE(tempFilesIn(dir / "real").empty());
        EXPECT_TRUE(tempFilesIn(dir / "links").empty());
    }
    const auto entries = validEntries(real);
    ASSERT_TRUE(entries.has_value());
    EXPECT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->count(storedPathOf(dir / "two.txt")), 1u);
}

}  // namespace
