// Links and races at extraction: symlink entries that lead out, files written through a link
// the archive made, links already in the destination where the archive writes folders or
// files, and metadata that must never be applied through a link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lha/unlha.h"
#include "support/hostile_harness.h"
#include "support/hostile_specs.h"
#include "support/peer_tools.h"

namespace {

using namespace lha::test;
namespace r = lha::result;
using lha::test::directoryEntry;
using lha::test::storedFile;
using lha::test::symlinkEntry;

EntrySpec fileIn(std::string folder, std::string name, std::string_view text = "payload\n") {
    EntrySpec s = storedFile(std::move(name), text);
    s.directory = folder + "\xFF";
    return s;
}

EntrySpec linkIn(std::string folder, std::string name, std::string target) {
    EntrySpec s = symlinkEntry(std::move(name), std::move(target));
    s.directory = folder + "\xFF";
    return s;
}

struct StatSnapshot {
    mode_t mode;
    timespec mtime;
};

StatSnapshot snapshot(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return {st.st_mode, st.st_mtim};
}

void expectSame(const StatSnapshot& before, const std::string& path) {
    const StatSnapshot now = snapshot(path);
    EXPECT_EQ(now.mode, before.mode) << path;
    EXPECT_EQ(now.mtime.tv_sec, before.mtime.tv_sec) << path;
    EXPECT_EQ(now.mtime.tv_nsec, before.mtime.tv_nsec) << path;
}

TEST(HostileLink, LinksThatLeadOutAreRefusedAndFilesNeverGoThroughThem) {
    struct LinkCase {
        const char* name;
        std::vector<EntrySpec> entries;
        int expected;
        std::vector<std::string> tree;
    };
    const LinkCase cases[] = {
        // The link is refused, so the file after it lands in a real folder inside.
        {"RelativeOutThenFileThroughIt",
         {symlinkEntry("evil", "../../.."), fileIn("evil", "planted.txt")},
         r::kUnsafeName,
         {"evil", "evil/planted.txt", kFirstName}},
        {"AbsoluteThenFileThroughIt",
         {symlinkEntry("abs", "/tmp"), fileIn("abs", "planted.txt")},
         r::kUnsafeName,
         {"abs", "abs/planted.txt", kFirstName}},
        {"OutFromADeepFolder",
         {directoryEntry("a\xFF"
                         "b\xFF"),
          [] {
              auto s = symlinkEntry("up", "../../../keep.txt");
              s.directory =
                  "a\xFF"
                  "b\xFF";
              return s;
          }()},
         r::kUnsafeName,
         {"a", "a/b", kFirstName}},
        // Each target stays inside by name, but x leads to ".", so every x/.. climbs out: a
        // target that passes through another link is refused.
        {"ChainThroughALinkToItsOwnFolder",
         {symlinkEntry("x", "."),
          symlinkEntry("z", "x/x/x/x/x/x/x/x/../../../../../../../../etc/passwd")},
         r::kUnsafeName,
         {kFirstName, "x@"}},
        // The same climb with the links the other way round: m is missing when a is checked,
        // and ".." after a missing component would climb from wherever m comes to lead.
        {"ClimbThroughALaterLink",
         {directoryEntry("d\xFF"), linkIn("d", "a", "m/../.."), linkIn("d", "m", "..")},
         r::kUnsafeName,
         {"d", "d/m@", kFirstName}},
        {"ClimbThroughAnEarlierLink",
         {directoryEntry("d\xFF"), linkIn("d", "m", ".."), linkIn("d", "a", "m/../..")},
         r::kUnsafeName,
         {"d", "d/m@", kFirstName}},
        // A link to a link this extraction made, and ".." through real folders, are fine.
        {"LinkToOurOwnLinkAndUpThroughRealFolders",
         {directoryEntry("real\xFF"), symlinkEntry("b", "real"), symlinkEntry("a", "b"),
          linkIn("real", "up", "../b")},
         r::kOk,
         {"a@", "b@", kFirstName, "real", "real/up@"}},
        // Links are made last: the file lands in a real folder, where the link then cannot go.
        {"InsideThenFileThroughIt",
         {directoryEntry("real\xFF"), symlinkEntry("alias", "real"),
          fileIn("alias", "through.txt")},
         r::kCannotWrite,
         {"alias", "alias/through.txt", kFirstName, "real"}},
        {"LinkWithoutTarget",
         {[] {
             auto s = symlinkEntry("empty", "");
             return s;
         }()},
         r::kBrokenArchive,
         {kFirstName}},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene(afterFirst(c.entries));
        const GuardedRun x = scene.extract();
        ASSERT_TRUE(x.ended);
        EXPECT_EQ(x.code, c.expected) << x.output;
        EXPECT_EQ(scene.destTree(), c.tree) << x.output;
        scene.expectNothingOutside();
    }
}

// Links planted in the destination by someone else (these scenes check "outside" by hand,
// since the planted link itself leads out).
class PlantedLink : public ::testing::Test {
  protected:
    void plant(const Scene& scene, const std::string& name, const std::string& target) {
        ASSERT_EQ(::symlink(target.c_str(), scene.inDest(name).c_str()), 0);
    }
    static std::vector<std::string> outerNames(const Scene& scene) {
        std::vector<std::string> names;
        for (const char* n : {"dest", "keep.txt", "f.txt", "x.txt", "sub"}) {
            struct stat st {};
            if (::lstat((scene.outer() + "/" + n).c_str(), &st) == 0) names.push_back(n);
        }
        return names;
    }
};

TEST_F(PlantedLink, FolderLinkInTheWayIsNotFollowed) {
    Scene scene(afterFirst({fileIn("sub", "x.txt")}));
    plant(scene, "sub", "..");  // dest/sub -> outer
    const StatSnapshot outerBefore = snapshot(scene.outer());
    const GuardedRun x = scene.extract();
    EXPECT_NE(x.code, r::kOk) << x.output;
    EXPECT_EQ(outerNames(scene), (std::vector<std::string>{"dest", "keep.txt"}));
    expectSame(outerBefore, scene.outer());
}

TEST_F(PlantedLink, DirectoryEntryNeverChangesTheFolderALinkLeadsTo) {
    // A directory entry with a strict mode and an old time, where dest/sub is a link to outer.
    auto dir = directoryEntry("sub\xFF");
    dir.osId = 'U';
    dir.time = 1000;
    dir.extra = {{0x50, Bytes{0xC0, 0x41}, std::nullopt}};  // 040300
    Scene scene(afterFirst({dir}));
    plant(scene, "sub", "..");
    const StatSnapshot outerBefore = snapshot(scene.outer());
    const GuardedRun x = scene.extract();
    EXPECT_NE(x.code, r::kOk) << x.output;
    expectSame(outerBefore, scene.outer());
}

TEST_F(PlantedLink, FileLinkIsReplacedWithCAndKeptWithout) {
    const std::string keep = "../keep.txt";
    auto entry = storedFile("f.txt", "from the archive\n");
    entry.osId = 'U';
    entry.time = 1000;
    entry.extra = {{0x50, Bytes{0x80, 0x81}, std::nullopt}};  // 0100600

    Scene scene(afterFirst({entry}));
    plant(scene, "f.txt", keep);
    const StatSnapshot keepBefore = snapshot(scene.outer() + "/keep.txt");
    const GuardedRun kept = scene.extract("x");
    EXPECT_EQ(kept.code, r::kCannotWrite) << kept.output;  // exists, not overwritten
    struct stat st {};
    ASSERT_EQ(::lstat(scene.inDest("f.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));

    const GuardedRun replaced = scene.extract("x -c");
    EXPECT_EQ(replaced.code, r::kOk) << replaced.output;
    ASSERT_EQ(::lstat(scene.inDest("f.txt").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link itself is replaced";
    EXPECT_EQ(lha::test::readFile(scene.inDest("f.txt")), lha::test::toBytes("from the archive\n"));
    expectSame(keepBefore, scene.outer() + "/keep.txt");
    scene.expectNothingOutside();
}

// An archive that makes a link and then a file of the same name: the file replaces the link
// (with -c), never writes through it.
TEST(HostileLink, FileAfterLinkOfTheSameNameReplacesTheLink) {
    Scene scene(
        afterFirst({symlinkEntry("twice", kFirstName), storedFile("twice", "plain file\n")}));
    const GuardedRun x = scene.extract();
    EXPECT_EQ(x.code, r::kOk) << x.output;
    struct stat st {};
    ASSERT_EQ(::lstat(scene.inDest("twice").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(lha::test::readFile(scene.inDest(kFirstName)), lha::test::toBytes(kFirstText));
    scene.expectNothingOutside();
}

// "s" names its program itself: a link found at that name (say, one an archive left in the
// folder) is replaced by the program, never followed to the file it leads to.
TEST_F(PlantedLink, SelfExtractorReplacesALinkAtItsName) {
    Scene scene(afterFirst({}));
    plant(scene, "archive.exe", "../keep.txt");
    const StatSnapshot keepBefore = snapshot(scene.outer() + "/keep.txt");
    const GuardedRun s = runGuarded("s \"" + scene.archive() + "\" \"" + scene.dest() + "/\"");
    if (s.code == r::kInternal) GTEST_SKIP() << "no self-extractor stub in this build";
    EXPECT_EQ(s.code, r::kOk) << s.output;
    struct stat st {};
    ASSERT_EQ(::lstat(scene.inDest("archive.exe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link itself is replaced";
    expectSame(keepBefore, scene.outer() + "/keep.txt");
    scene.expectNothingOutside();
}

}  // namespace

namespace {

// "a FOLDER" stores the links it meets as link entries, never what they lead to: a link planted
// in a folder that gets packed (to a secret of the user's) pulls nothing into the archive, a
// link to a folder is stored rather than skipped, and the links read back as links, here and
// for lhasa and bsdtar.
TEST(HostileLinks, AddingAFolderStoresItsLinksAsLinks) {
    lha::test::TempDir dir;
    const std::string secretText = "the user's secret\n";
    lha::test::writeFile(dir / "secret.txt", lha::test::toBytes(secretText));
    ASSERT_EQ(::mkdir((dir / "src").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir((dir / "src/sub").c_str(), 0755), 0);
    lha::test::writeFile(dir / "src/file.txt", lha::test::toBytes("inside\n"));
    ASSERT_EQ(::symlink((dir / "secret.txt").c_str(), (dir / "src/planted").c_str()), 0);
    ASSERT_EQ(::symlink("file.txt", (dir / "src/rel").c_str()), 0);
    ASSERT_EQ(::symlink("sub", (dir / "src/folder").c_str()), 0);
    ASSERT_EQ(::symlink("../sub/../file.txt", (dir / "src/sub/up").c_str()), 0);
    const std::string archive = dir / "arc.lzh";
    std::string output;
    ASSERT_EQ(UnLha("a \"" + archive + "\" \"" + (dir / "src") + "\"", output), r::kOk) << output;
    EXPECT_NE(output.find("planted -> " + (dir / "secret.txt")), std::string::npos) << output;

    const lha::test::Bytes bytes = lha::test::readFile(archive);
    EXPECT_EQ(std::search(bytes.begin(), bytes.end(), secretText.begin(), secretText.end()),
              bytes.end())
        << "the planted link's file is in the archive";
    ASSERT_EQ(UnLha("x \"" + archive + "\" \"" + (dir / "out") + "/\"", output), r::kUnsafeName)
        << output;  // the absolute link is refused, the others are made
    for (const auto& [link, target] : std::vector<std::pair<std::string, std::string>>{
             {"rel", "file.txt"}, {"folder", "sub"}, {"sub/up", "../sub/../file.txt"}}) {
        char buffer[256] = {};
        const std::string path = dir / ("out/" + dir.path().substr(1) + "/src/" + link);
        ASSERT_GT(::readlink(path.c_str(), buffer, sizeof buffer - 1), 0) << path;
        EXPECT_EQ(std::string(buffer), target);
    }
    if (lha::test::onPath("bsdtar")) {
        EXPECT_EQ(lha::test::runTool({"bsdtar", "xf", archive}, dir.path()), 0);
        char buffer[256] = {};
        const std::string path = dir / (dir.path().substr(1) + "/src/sub/up");
        ASSERT_GT(::readlink(path.c_str(), buffer, sizeof buffer - 1), 0) << path;
        EXPECT_EQ(std::string(buffer), "../sub/../file.txt");
    }
}

}  // namespace
