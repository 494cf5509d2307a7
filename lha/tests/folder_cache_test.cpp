// The folders of an extraction, as its threads' caches walk them with one shared ledger: a folder
// made or met before is opened, not made again, yet one removed or replaced meanwhile is made
// again or refused as before; stale temporary files go from the folders that were there before.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "archive/atomic_file.h"
#include "archive/extractor.h"
#include "support/files.h"

namespace {

using namespace lha::test;
namespace fs = std::filesystem;

const std::string kStale = std::string(lha::kTempPrefix) + "0123456789abcdef";

TEST(FolderCache, OpensWhatTheLedgerKnowsAndMakesOrRefusesWhatChanged) {
    TempDir dir;
    const lha::UniqueFd root(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
    lha::FolderLedger ledger;
    const std::vector<std::string> ab = {"a", "b"}, ac = {"a", "c"};
    {
        lha::FolderCache first(root.get(), &ledger);
        ASSERT_TRUE(first.open(ab, 2, true).ok());
    }
    EXPECT_TRUE(fs::is_directory(dir / "a/b"));

    // Another thread's cache: a/b is known and opened; a/c under the same a is new.
    lha::FolderCache second(root.get(), &ledger);
    ASSERT_TRUE(second.open(ab, 2, true).ok());
    ASSERT_TRUE(second.open(ac, 2, true).ok());
    EXPECT_TRUE(fs::is_directory(dir / "a/c"));

    // Known, but gone since: made again.
    fs::remove(dir / "a/b");
    lha::FolderCache third(root.get(), &ledger);
    ASSERT_TRUE(third.open(ab, 2, true).ok());
    EXPECT_TRUE(fs::is_directory(dir / "a/b"));

    // Known, but a symlink or a file stands there now: refused, never walked through.
    fs::remove(dir / "a/b");
    fs::create_directory_symlink(dir.path(), dir / "a/b");
    const std::vector<std::string> abx = {"a", "b", "x"};
    lha::FolderCache fourth(root.get(), &ledger);
    const auto throughLink = fourth.open(abx, 3, true);
    ASSERT_FALSE(throughLink.ok());
    EXPECT_EQ(throughLink.error(), lha::Error::UnsafeName);
    EXPECT_FALSE(fs::exists(dir / "x"));
    fs::remove(dir / "a/b");
    writeFile(dir / "a/b", "in the way");
    lha::FolderCache fifth(root.get(), &ledger);
    const auto throughFile = fifth.open(ab, 2, true);
    ASSERT_FALSE(throughFile.ok());
    EXPECT_EQ(throughFile.error(), lha::Error::Io);
}

TEST(FolderCache, StaleTempFilesGoOnceFromFoldersThatWereThere) {
    TempDir dir;
    fs::create_directory(dir / "old");
    writeFile(dir / kStale, "left in the destination by a killed run");
    writeFile(dir / ("old/" + kStale), "left by a killed run");
    const lha::UniqueFd root(::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY));
    lha::FolderLedger ledger;
    lha::FolderCache cache(root.get(), &ledger);

    ASSERT_TRUE(cache.open({"x"}, 0, true).ok());
    cache.cleanOnce(0);
    EXPECT_FALSE(fs::exists(dir / kStale)) << "the destination itself";
    ASSERT_TRUE(cache.open({"old", "x"}, 1, true).ok());
    cache.cleanOnce(1);
    EXPECT_FALSE(fs::exists(dir / ("old/" + kStale)));

    // Cleaned once per extraction: a later file (another thread's cache) leaves the folder
    // alone, as it does a folder this extraction made.
    writeFile(dir / ("old/" + kStale), "taken for a live writer's");
    lha::FolderCache other(root.get(), &ledger);
    ASSERT_TRUE(other.open({"old", "x"}, 1, true).ok());
    other.cleanOnce(1);
    EXPECT_TRUE(fs::exists(dir / ("old/" + kStale)));
    ASSERT_TRUE(other.open({"new", "x"}, 1, true).ok());
    writeFile(dir / ("new/" + kStale), "taken for a live writer's");
    other.cleanOnce(1);
    EXPECT_TRUE(fs::exists(dir / ("new/" + kStale)));
}

}  // namespace
