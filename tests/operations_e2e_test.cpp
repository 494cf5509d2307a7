// The entry operations end to end: the real engine through the POSIX platform, on archives in
// temporary folders, with the fake window standing in for the dialogs and the list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "archiver/command_text.h"
#include "platform/posix_platform.h"
#include "support/operation_fixture.h"

// Builds a real archive for every fixture test, lists it through Form1, then extracts, deletes,
// views or makes a self-extractor and compares the files on disk with the sources. FakeWindow
// holds the list lines, the selection, the dialog answers and the messages, while the platform
// passes archiver calls on to the engine. Paths come in two encodings: the file system calls use
// UTF-8, the archive and the form CP932, hence the cp932() calls. A test that changes the archive
// through platform.UnLha leaves the form's list as it was, until listArchive reads it again.
extern char** environ;

namespace mokuren::testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The POSIX platform, except that viewers are recorded instead of started.
class RecordingPlatform : public PosixPlatform {
  public:
    RecordingPlatform() : PosixPlatform({}) {}
    // True tells the form that the viewer started, so no process runs and no viewer has to be
    // installed.
    bool startProgram(const std::vector<std::string>& argv) override {
        started.push_back(argv);
        return true;
    }
    // One argv per start, in call order. Tests clear it before a second ViewSelected, so that
    // earlier starts do not count.
    std::vector<Strings> started;
};

// A file that cannot be opened gives an empty string; since no source text is empty, a missing
// file fails the comparison instead of throwing.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// An ofstream creates no folders, so "docs/guide.txt" needs its parent made first. The stream is a
// temporary: the file is closed at the end of the statement, before the archiver reads it.
void writeFile(const fs::path& path, std::string_view text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A new folder of this test's own in the system's temporary folder; empty on failure.
fs::path makeTempFolder() {
    // mkdtemp writes the new name over the six X in place, so it needs a writable buffer, and
    // `pattern` then holds the folder's path.
    std::string pattern = (fs::temp_directory_path() / "mokuren-ops-XXXXXX").string();
    return mkdtemp(pattern.data()) ? fs::path(pattern) : fs::path();
}

// Runs a program without a shell in `folder` and returns its exit status (-1 when it did not run).
int runProgram(const Strings& argv, const fs::path& folder) {
    // The pointers lead into `argv`, which outlives the call; a null pointer ends the list. `argv`
    // must hold at least the program.
    std::vector<char*> args;
    for (const auto& word : argv) args.push_back(const_cast<char*>(word.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions take effect in the child only: its output is dropped and its folder changed,
    // while the test process keeps its own.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first word must be a path. It returns the error
    // number itself.
    const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return -1;
    int status = 0;
    // A program ended by a signal has no exit status and counts as -1 too.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The sources of the test archive: UTF-8 names on disk, CP932 names in the archive.
const char* const kJapaneseName = "日本語の説明.txt";
// 32 characters, more than the 12 that the name column of a list line holds, so the operations
// must work with the stored path.
const char* const kLongName = "a long file name over twelve.txt";
// The order matters: tests read the texts by index, as kSources[3].second for docs/guide.txt.
const std::vector<std::pair<std::string, std::string>> kSources = {
    {"README.TXT", "read me first\n"},
    {kJapaneseName, "日本語のテキストです。\n"},
    {kLongName, std::string(5000, 'x') + "\n"},
    {"docs/guide.txt", "a guide inside a folder\n"},
};

class OperationsEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        root = makeTempFolder();
        ASSERT_FALSE(root.empty());
        const fs::path sources = root / "src";
        for (const auto& [name, text] : kSources) writeFile(sources / name, text);

        // Stored paths are relative to the folder the files are added from.
        struct BackToFolder {
            fs::path folder;
            ~BackToFolder() { fs::current_path(folder); }
        } back{fs::current_path()};
        fs::current_path(sources);
        archive = (root / "S.LZH").string();
        // A set-up that fails fails every test: skipping would hide a broken "a".
        for (const char* top : {"README.TXT", kJapaneseName, kLongName, "docs"}) {
            std::string output;
            ASSERT_EQ(platform.UnLha(addCommand(archive, cp932(top)), output), 0)
                << "adding " << top << ": " << output;
        }
        listArchive();
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // The ASSERT returns from this helper only, so a caller goes on after a failed listing, with
    // the test marked as failed.
    void listArchive() {
        form.ArchivePath = archive;
        form.ListArchive();
        ASSERT_TRUE(window.messages.empty()) << "listing failed: " << window.clipboard;
    }
    // The list index of the entry stored under `path` (UTF-8).
    int indexOf(std::string_view path) const {
        const std::string stored = cp932(path);
        // A line may have no entry, so the pointer is tested before its path is compared.
        for (int i = 0; i < window.listCount(); ++i)
            if (const CatalogueEntry* entry = form.Entries.at(i);
                entry && entry->fullPath == stored)
                return i;
        // ADD_FAILURE does not return; the 0 gives the caller an index to go on with.
        ADD_FAILURE() << "no list line for " << path;
        return 0;
    }
    // Starts from an empty selection, so nothing chosen earlier stays on. The flags carry no
    // order: the entries are worked through as the list has them, not as `paths` names them.
    void selectOnly(std::initializer_list<std::string_view> paths) {
        window.selected.assign(window.lines.size(), false);
        for (auto path : paths) window.selected.at(static_cast<std::size_t>(indexOf(path))) = true;
    }
    // Leaves out the last list line, which carries no entry: five entries make six lines, so i
    // runs from 0 to 4. The lines before it must have an entry, since the pointer is used
    // untested.
    Strings storedPaths() const {
        Strings out;
        for (int i = 0; i + 1 < window.listCount(); ++i)
            out.push_back(form.Entries.at(i)->fullPath);
        return out;
    }

    fs::path root;
    std::string archive;
    FakeWindow window;
    RecordingPlatform platform;
    // Declared after the window and the platform it works with: members are constructed in this
    // order and destroyed in reverse.
    Form1 form{window, platform};
};

// Of the dialog's answer only the folder counts: "out/anything" puts both entries into out under
// their own names.
TEST_F(OperationsEndToEnd, ExtractSelectedEntriesWithAJapaneseAndALongName) {
    selectOnly({kJapaneseName, kLongName});
    window.answerDialog((root / "out" / "anything").string());
    fs::create_directories(root / "out");
    form.ExtractSelected();

    EXPECT_TRUE(window.messages.empty());
    // The name proposed in the dialog is that of the first selected entry.
    EXPECT_EQ(window.dialogShows.at(0).properties.fileName, cp932(kJapaneseName));
    EXPECT_EQ(readFile(root / "out" / kJapaneseName), kSources[1].second);
    EXPECT_EQ(readFile(root / "out" / kLongName), kSources[2].second);
    EXPECT_FALSE(fs::exists(root / "out" / "README.TXT"));
}

// Only "all" is made beforehand, so extraction itself has to create all/docs for guide.txt.
TEST_F(OperationsEndToEnd, ExtractAllKeepsFolders) {
    fs::create_directories(root / "all");
    window.answerDialog((root / "all" / "README.TXT").string());
    form.ExtractAll();
    EXPECT_TRUE(window.messages.empty());
    for (const auto& [name, text] : kSources)
        EXPECT_EQ(readFile(root / "all" / name), text) << name;
}

TEST_F(OperationsEndToEnd, DeleteTwoEntriesThenListAgain) {
    selectOnly({"README.TXT", "docs/guide.txt"});
    form.DeleteSelected();
    EXPECT_TRUE(window.messages.empty());
    const Strings remaining = {cp932(kJapaneseName), kLongName, "docs/"};
    EXPECT_EQ(storedPaths(), remaining);

    // Reading the archive anew shows that the shortened list agrees with the file.
    listArchive();
    EXPECT_EQ(storedPaths(), remaining);
    std::string output;
    EXPECT_EQ(platform.UnLha("t " + archive, output), 0) << output;
}

TEST_F(OperationsEndToEnd, AFailedDeletionKeepsItsLine) {
    // The entry leaves the archive behind the list's back: its "d" then fails.
    std::string output;
    ASSERT_EQ(platform.UnLha(deleteCommand(archive, "/", {"README.TXT"}), output), 0) << output;
    selectOnly({"README.TXT", kLongName});
    form.DeleteSelected();
    EXPECT_EQ(window.messages, Strings{"err"});
    // README.TXT stays and the long name after it is gone: one failed deletion does not stop the
    // next.
    EXPECT_EQ(storedPaths(),
              (Strings{"README.TXT", cp932(kJapaneseName), "docs/", "docs/guide.txt"}));
}

// Another program holds the archive: the window hears that the engine waits, and a Cancel then
// ends the wait at once, with nothing deleted and no "err".
TEST_F(OperationsEndToEnd, CancelWhileWaitingForAnotherWriter) {
    const int held = ::open(archive.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    const Strings before = storedPaths();
    bool waited = false;
    window.onUpdate = [&](const OperationProgress& p) {
        waited = waited || p.waiting;
        return !p.waiting;
    };
    platform.UnLhaSetCursorMode(1);  // as start-up sets it: progress reports on
    selectOnly({"README.TXT"});
    form.DeleteSelected();
    platform.UnLhaSetCursorMode(0);
    ::close(held);
    EXPECT_TRUE(waited);
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(storedPaths(), before);
    window.onUpdate = {};
    listArchive();
    EXPECT_EQ(storedPaths(), before);
}

// Files and a folder dropped from elsewhere are stored under their own names, and the program's
// current folder is the same afterwards.
TEST_F(OperationsEndToEnd, DroppedFilesAreStoredUnderTheirOwnNames) {
    const fs::path elsewhere = root / "elsewhere";
    writeFile(elsewhere / "new.txt", "new\n");
    writeFile(elsewhere / "tree" / "leaf.txt", "leaf\n");
    const std::string before = platform.currentFolder();
    form.List1_Drop({(elsewhere / "new.txt").string(), (elsewhere / "tree").string() + "/"});
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(platform.currentFolder(), before);
    const Strings paths = storedPaths();
    for (const char* wanted : {"new.txt", "tree/", "tree/leaf.txt"})
        EXPECT_NE(std::find(paths.begin(), paths.end(), wanted), paths.end()) << wanted;
}

TEST_F(OperationsEndToEnd, ViewStartsTheViewerOnTheExtractedCopy) {
    const fs::path tmp = root / "tmp";
    fs::create_directories(tmp);
    // With mode 0700 the folder is private, so entries are extracted straight into it, without a
    // subfolder.
    fs::permissions(tmp, fs::perms::owner_all, fs::perm_options::replace);
    // Only the folder of ReadmePath matters for viewing; readme.txt itself is never created here.
    form.ReadmePath = (tmp / "readme.txt").string();
    form.ViewerPath = "/usr/bin/mousepad \"--new-window\"";
    selectOnly({kJapaneseName, "docs/guide.txt"});
    form.ViewSelected();

    EXPECT_TRUE(window.messages.empty());
    const std::string folder = tmp.string() + "/";
    EXPECT_EQ(platform.started,
              (std::vector<Strings>{
                  {"/usr/bin/mousepad", "--new-window", folder + cp932(kJapaneseName)},
                  {"/usr/bin/mousepad", "--new-window", folder + "docs/guide.txt"},
              }));
    EXPECT_EQ(readFile(tmp / kJapaneseName), kSources[1].second);
    EXPECT_EQ(readFile(tmp / "docs/guide.txt"), kSources[3].second);

    // Once the entry is gone from the archive, the copy left from before is not shown again.
    std::string output;
    // Deleting through the platform leaves the list untouched, so the line can still be selected
    // below.
    ASSERT_EQ(platform.UnLha(deleteCommand(archive, "/", {"docs/guide.txt"}), output), 0) << output;
    selectOnly({"docs/guide.txt"});
    platform.started.clear();
    form.ViewSelected();
    EXPECT_EQ(window.messages, Strings{"err"});
    EXPECT_TRUE(platform.started.empty());
}

TEST_F(OperationsEndToEnd, ViewInASharedTemporaryFolderUsesAPrivateFolderInside) {
    const fs::path shared = root / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit, fs::perm_options::replace);
    form.ReadmePath = (shared / "readme.txt").string();
    form.ViewerPath = "/usr/bin/mousepad";
    selectOnly({"README.TXT"});
    form.ViewSelected();

    const fs::path own = shared / ("mokuren-" + std::to_string(getuid()));
    ASSERT_EQ(platform.started,
              (std::vector<Strings>{{"/usr/bin/mousepad", own.string() + "/README.TXT"}}));
    // lstat looks at the name itself: a link to a folder would fail S_ISDIR, where stat would
    // follow it.
    struct stat st {};
    ASSERT_EQ(lstat(own.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(readFile(own / "README.TXT"), kSources[0].second);
    EXPECT_FALSE(fs::exists(shared / "README.TXT"));

    // A link planted under that name is refused, not followed.
    fs::remove_all(own);
    fs::create_directories(root / "elsewhere");
    fs::create_directory_symlink(root / "elsewhere", own);
    platform.started.clear();
    form.ViewSelected();
    EXPECT_EQ(window.messages, Strings{"err"});
    EXPECT_TRUE(platform.started.empty());
    // Nothing was extracted through the link before the refusal.
    EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
}

TEST_F(OperationsEndToEnd, MakeASelfExtractingFileAndRunIt) {
    fs::create_directories(root / "sfx");
    window.answerDialog((root / "sfx" / "OTHER.EXE").string());
    form.File_Exe();
    ASSERT_TRUE(window.messages.empty());
    const fs::path program = root / "sfx" / "S.EXE";  // named after the archive, not the dialog
    ASSERT_TRUE(fs::exists(program));
    EXPECT_FALSE(fs::exists(root / "sfx" / "OTHER.EXE"));

    fs::create_directories(root / "unpacked");
    // The target folder is the program's only argument. It runs in root, so files unpacked into
    // the working folder instead would be missed below.
    ASSERT_EQ(runProgram({program.string(), (root / "unpacked").string()}, root), 0);
    for (const auto& [name, text] : kSources)
        EXPECT_EQ(readFile(root / "unpacked" / name), text) << name;
}

// Lines dragged out arrive as the entries, folders kept, from a folder only this user can enter;
// it goes when the program ends.
TEST_F(OperationsEndToEnd, DraggedLinesAreTheirEntriesInAPrivateFolder) {
    fs::create_directories(root / "tmp");
    form.ReadmePath = (root / "tmp" / "readme.txt").string();
    selectOnly({"README.TXT", "docs/guide.txt"});
    form.List1_DragStart();
    EXPECT_TRUE(window.messages.empty());
    const Strings drags = window.callsStartingWith("drag ");
    ASSERT_EQ(drags.size(), 1u);
    const std::string joined = drags[0].substr(5);
    const std::string folder = joined.substr(0, joined.find("/README.TXT"));
    EXPECT_EQ(fs::path(folder).parent_path(), root / "tmp");
    EXPECT_EQ(joined, folder + "/README.TXT|" + folder + "/docs");
    EXPECT_EQ(fs::status(folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(readFile(fs::path(folder) / "README.TXT"), kSources[0].second);
    EXPECT_EQ(readFile(fs::path(folder) / "docs" / "guide.txt"), kSources[3].second);
    form.Form_Unload();
    EXPECT_FALSE(fs::exists(folder));
    EXPECT_TRUE(fs::exists(root / "tmp"));
}

TEST(OperationsOnACorpusArchive, ExtractAJapaneseNameWrittenByAnotherTool) {
    const fs::path source = fs::path(LHA_CORPUS_DIR) / "jca02266-lha" / "lha-test20-sjis.lzh";
    if (!fs::exists(source)) GTEST_SKIP() << "corpus not found at " << LHA_CORPUS_DIR;
    const fs::path root = makeTempFolder();
    ASSERT_FALSE(root.empty());
    // Works on a copy, so the corpus file stays as it is.
    fs::copy_file(source, root / "J.LZH");

    FakeWindow window;
    RecordingPlatform platform;
    Form1 form{window, platform};
    form.ArchivePath = (root / "J.LZH").string();
    form.ListArchive();
    // One entry makes two lines: its own and the closing one.
    ASSERT_EQ(window.listCount(), 2);
    window.selected[0] = true;
    window.answerDialog((root / "x").string());
    form.ExtractSelected();
    EXPECT_TRUE(window.messages.empty());
    // The CP932 name stored in the archive becomes a UTF-8 name on disk, in the folder of the
    // dialog's answer.
    EXPECT_TRUE(fs::exists(root / "test-tmp-日本語.file"));
    fs::remove_all(root);
}

}  // namespace
}  // namespace mokuren::testing
