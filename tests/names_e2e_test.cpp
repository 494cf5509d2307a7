// Names both ways, end to end: the POSIX platform and the real engine on files, folders and
// archives named with the characters that glibc's CP932 does not give back unchanged, entries
// that share a path or hold wildcard characters, names outside CP932 and an archive emptied by
// deletion. The fake window stands in for the dialogs and the list.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <lha/codepage.h>
#include <lha/command_text.h>
#include <lha/system_path.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "app/form1.h"
#include "platform/posix_platform.h"
#include "support/fake_window.h"

namespace mokuren::testing {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;

// The characters glibc's CP932 turns into another one on the way back (or, for the tag
// characters, drops): each must still reach its own file.
const char* const kOneWay[] = {
    "\u301C",      // 〜 (comes back as ～)
    "\u2014",      // — (―)
    "\u2212",      // − (－)
    "\u2016",      // ‖ (∥)
    "\u00A2",      // ¢ (￠)
    "\u00A3",      // £ (￡)
    "\u00AC",      // ¬ (￢)
    "\u00A5",      // ¥ (a backslash)
    "\u203E",      // ‾ (a tilde)
    "\U000E0041",  // a tag character (dropped without a word)
};

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const fs::path& path, std::string_view text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The names in a folder (UTF-8), sorted.
std::set<std::string> namesIn(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// A system path as the program receives it from the command line or a dialog.
std::string programPath(const fs::path& path) {
    const lha::PathConversion in = lha::cp932PathFromSystem(path.string(), true);
    EXPECT_TRUE(in) << lha::describePathProblem(in);
    return in.path;
}

class NamesEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "mokuren-names-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        previous = fs::current_path();
    }
    void TearDown() override {
        fs::current_path(previous);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // Adds the files (names relative to `folder`, UTF-8) to `archive` with the engine.
    void pack(const fs::path& archive, const fs::path& folder, const Strings& files) {
        fs::current_path(folder);
        for (const auto& file : files) {
            std::string output;
            const std::string command = "a " + lha::quoteArgument(programPath(archive)) + " " +
                                        lha::quoteArgument(programPath(file));
            EXPECT_EQ(platform.UnLha(command, output), 0) << file << ": " << output;
        }
        fs::current_path(previous);
    }

    // An archive holding the given (name, data) entries in this order, names possibly repeated:
    // one archive per entry, joined end to start without the end markers between them.
    void packInOrder(const fs::path& archive,
                     const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string joined;
        int n = 0;
        for (const auto& [name, data] : entries) {
            const fs::path folder = root / ("part" + std::to_string(++n));
            fs::create_directories(folder);
            writeFile(folder / name, data);
            pack(folder / "one.lzh", folder, {name});
            std::string bytes = readFile(folder / "one.lzh");
            ASSERT_FALSE(bytes.empty());
            ASSERT_EQ(bytes.back(), '\0');
            bytes.pop_back();
            joined += bytes;
            fs::remove_all(folder);
        }
        writeFile(archive, joined + '\0');
    }

    // Lists `archive` into a new window and form.
    void list(const fs::path& archive) {
        form.ArchivePath = programPath(archive);
        form.ListArchive();
        ASSERT_TRUE(window.messages.empty()) << window.clipboard;
    }

    // The stored paths of the entry lines.
    Strings listedPaths() const {
        Strings paths;
        for (int i = 0; i + 1 < window.listCount(); ++i) {
            const CatalogueEntry* entry = form.Entries.at(i);
            paths.push_back(entry ? entry->fullPath : "(no entry)");
        }
        return paths;
    }

    void selectOnly(std::initializer_list<int> lines) {
        window.selected.assign(window.lines.size(), false);
        for (int i : lines) window.selected.at(static_cast<std::size_t>(i)) = true;
    }

    fs::path root;
    fs::path previous;
    FakeWindow window;
    PosixPlatform platform{{}};
    Form1 form{window, platform};
};

// Every way a path comes into the program and goes back out reaches the same file or folder.
TEST_F(NamesEndToEnd, ThePlatformReachesTheSameFileAndFolderBothWays) {
    for (const char* c : kOneWay) {
        SCOPED_TRACE(lha::utf8ToCp932Exact(c).value_or("?"));
        const fs::path folder = root / (std::string("d") + c);
        const fs::path file = folder / (std::string("f") + c + ".txt");
        fs::create_directories(folder);
        writeFile(file, "data");

        PosixPlatform withArgument({file.string()});
        ASSERT_EQ(withArgument.commandLineWords().size(), 1u);
        EXPECT_TRUE(platform.fileExists(withArgument.commandLineWords()[0]));

        // The current folder, the file search in it and the probe file.
        fs::current_path(folder);
        const std::string current = platform.currentFolder();
        fs::current_path(previous);
        const std::string found = platform.findFirstFile(current, "*.txt");
        ASSERT_FALSE(found.empty());
        EXPECT_TRUE(platform.fileExists(current + "/" + found));
        ASSERT_TRUE(platform.createProbeFile(current + "/test.txt"));
        EXPECT_EQ(namesIn(folder), (std::set<std::string>{file.filename().string(), "test.txt"}));
        EXPECT_TRUE(platform.deleteFile(current + "/test.txt"));
        EXPECT_EQ(namesIn(root), std::set<std::string>{folder.filename().string()});

        // A folder from the environment, as "TMP" is for viewing.
        setenv("MOKUREN_TEST_TMP", folder.c_str(), 1);
        const auto tmp = platform.environment("MOKUREN_TEST_TMP");
        unsetenv("MOKUREN_TEST_TMP");
        ASSERT_TRUE(tmp.has_value());
        EXPECT_EQ(platform.privateFolderIn(*tmp), *tmp);

        // The program started on the file reaches that very file.
        ASSERT_TRUE(
            platform.startProgram({"/usr/bin/touch", "-d", "2001-02-03", *tmp + "/" + found}));
        struct stat st {};
        for (int i = 0; i < 500; ++i) {
            if (stat(file.c_str(), &st) == 0 && st.st_mtime < 1000000000 + 86400 * 400) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_LT(st.st_mtime, 1000000000 + 86400 * 400);  // early 2001, not now
        EXPECT_EQ(namesIn(folder), std::set<std::string>{file.filename().string()});
        fs::remove_all(folder);
    }
}

// `mokuren '第1〜3話.lzh'` lists the archive, and extracting into `out—dir` writes into that
// folder and creates no look-alike beside it.
TEST_F(NamesEndToEnd, ArchivesAndDestinationsNamedWithEachCharacter) {
    for (const char* c : kOneWay) {
        SCOPED_TRACE(lha::utf8ToCp932Exact(c).value_or("?"));
        const fs::path work = root / "work";
        const std::string named = std::string("b") + c + ".txt";
        fs::create_directories(work / "src");
        writeFile(work / "src" / "a.txt", "alpha");
        writeFile(work / "src" / named, "beta");
        const fs::path archive = work / (std::string("第1") + c + "3話.lzh");
        pack(archive, work / "src", {"a.txt", named});
        const fs::path out = work / (std::string("out") + c + "dir");
        fs::create_directories(out);

        fs::current_path(work);
        FakeWindow started;
        PosixPlatform withArgument({archive.filename().string()});
        Form1 program(started, withArgument);
        program.Form_Load();
        fs::current_path(previous);
        EXPECT_TRUE(started.messages.empty()) << started.clipboard;
        ASSERT_EQ(started.listCount(), 3) << started.clipboard;

        started.answerDialog(programPath(out / "a.txt"));
        program.ArchivePath = programPath(archive);
        program.ExtractAll();
        EXPECT_TRUE(started.messages.empty());
        EXPECT_EQ(readFile(out / "a.txt"), "alpha");
        EXPECT_EQ(readFile(out / named), "beta");
        EXPECT_EQ(namesIn(work), (std::set<std::string>{"src", archive.filename().string(),
                                                        out.filename().string()}));
        fs::remove_all(work);
    }
}

// Two names with one CP932 form: each still comes in as itself; a path that has become
// ambiguous since it came in fails and changes nothing.
TEST_F(NamesEndToEnd, AnAmbiguousNameFailsAndChangesNothing) {
    fs::create_directories(root / "src");
    writeFile(root / "src" / "one.txt", "1");
    writeFile(root / "src" / "two.txt", "2");
    const fs::path wave = root / "a\u301C.lzh";       // 〜
    const fs::path fullWidth = root / "a\uFF5E.lzh";  // ～, the form CP932 gives 〜
    pack(wave, root / "src", {"one.txt", "two.txt"});
    list(wave);
    ASSERT_EQ(window.listCount(), 3);

    pack(fullWidth, root / "src", {"two.txt"});
    const std::string waveBytes = readFile(wave);
    const std::string fullWidthBytes = readFile(fullWidth);
    EXPECT_FALSE(platform.fileExists(form.ArchivePath));

    selectOnly({0});
    form.DeleteSelected();
    EXPECT_EQ(window.messages, Strings{"err"});
    EXPECT_EQ(window.listCount(), 3);
    fs::create_directories(root / "out");
    window.answerDialog(programPath(root / "out" / "x"));
    form.ExtractAll();
    EXPECT_EQ(window.messages, (Strings{"err", "err"}));
    EXPECT_TRUE(fs::is_empty(root / "out"));
    EXPECT_EQ(readFile(wave), waveBytes);
    EXPECT_EQ(readFile(fullWidth), fullWidthBytes);

    // Come in again, each name is exact and lists its own archive.
    for (const auto& [archive, lines] : {std::pair{wave, 3}, std::pair{fullWidth, 2}}) {
        FakeWindow again;
        PosixPlatform fresh({archive.string()});
        Form1 other(again, fresh);
        other.ArchivePath = fresh.commandLineWords().at(0);
        other.ListArchive();
        EXPECT_TRUE(again.messages.empty());
        EXPECT_EQ(again.listCount(), lines);
    }
}

// Lines whose entries share a path: each action reaches exactly its own entry.
TEST_F(NamesEndToEnd, EntriesThatShareAPathAreEachTheirOwn) {
    const fs::path archive = root / "dup.lzh";
    packInOrder(archive, {{"dup.txt", "first"}, {"other.txt", "o"}, {"dup.txt", "second"}});
    list(archive);
    ASSERT_EQ(listedPaths(), (Strings{"dup.txt", "other.txt", "dup.txt"}));

    for (const auto& [line, data] : {std::pair{0, "first"}, std::pair{2, "second"}}) {
        const fs::path out = root / ("out" + std::to_string(line));
        fs::create_directories(out);
        selectOnly({line});
        window.answerDialog(programPath(out / "x"));
        form.ExtractSelected();
        EXPECT_TRUE(window.messages.empty());
        EXPECT_EQ(readFile(out / "dup.txt"), data);
        EXPECT_EQ(namesIn(out), std::set<std::string>{"dup.txt"});
    }

    // Deleting the second dup.txt leaves the first; deleting both lines then empties the path.
    selectOnly({2});
    form.DeleteSelected();
    EXPECT_TRUE(window.messages.empty());
    list(archive);
    EXPECT_EQ(listedPaths(), (Strings{"dup.txt", "other.txt"}));
    fs::create_directories(root / "check");
    selectOnly({0});
    window.answerDialog(programPath(root / "check" / "x"));
    form.ExtractSelected();
    EXPECT_EQ(readFile(root / "check" / "dup.txt"), "first");

    packInOrder(archive, {{"dup.txt", "1"}, {"dup.txt", "2"}, {"keep.txt", "k"}, {"dup.txt", "3"}});
    list(archive);
    selectOnly({0, 1});
    form.DeleteSelected();
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(listedPaths(), (Strings{"keep.txt", "dup.txt"}));
    list(archive);
    EXPECT_EQ(listedPaths(), (Strings{"keep.txt", "dup.txt"}));
    selectOnly({1});
    window.answerDialog(programPath(root / "check" / "x"));
    form.ExtractSelected();
    EXPECT_EQ(readFile(root / "check" / "dup.txt"), "3");
}

// Names that hold "*" or "?": extracting all gives every entry, and a selected one acts on
// itself alone.
TEST_F(NamesEndToEnd, NamesWithWildcardCharactersSelectOnlyThemselves) {
    fs::create_directories(root / "src");
    const Strings names = {"*.*", "a?.txt", "ab.txt", "*"};
    for (const auto& name : names) writeFile(root / "src" / name, name);
    const fs::path archive = root / "w.lzh";
    pack(archive, root / "src", names);
    list(archive);
    ASSERT_EQ(listedPaths(), names);

    fs::create_directories(root / "all");
    window.answerDialog(programPath(root / "all" / "x"));
    form.ExtractAll();
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(namesIn(root / "all"), std::set<std::string>(names.begin(), names.end()));

    for (int line : {0, 1, 3}) {
        const fs::path out = root / ("one" + std::to_string(line));
        fs::create_directories(out);
        selectOnly({line});
        window.answerDialog(programPath(out / "x"));
        form.ExtractSelected();
        EXPECT_TRUE(window.messages.empty());
        EXPECT_EQ(namesIn(out), std::set<std::string>{names[static_cast<std::size_t>(line)]});
    }

    selectOnly({0});
    form.DeleteSelected();
    EXPECT_TRUE(window.messages.empty());
    list(archive);
    EXPECT_EQ(listedPaths(), (Strings{"a?.txt", "ab.txt", "*"}));
}

// Names stored in UTF-16 (a Unicode-aware tool's archive): the list shows them with "?", and a
// selected line still extracts under its exact name.
TEST_F(NamesEndToEnd, UnicodeNamesFromAnotherToolAreReachedExactly) {
    const fs::path archive =
        fs::path(LHA_CORPUS_DIR) / "libarchive" / "test_read_format_lha_filename_utf16.lzh";
    if (!fs::exists(archive)) GTEST_SKIP() << "corpus not found at " << LHA_CORPUS_DIR;
    list(archive);
    ASSERT_GE(window.listCount(), 2);
    EXPECT_EQ(window.lines[0].substr(0, 12), "??????.txt  ");
    const std::string folder = "\u00DC\u00D6\u00C4\u00FC\u00F6\u00E4";  // ÜÖÄüöä
    const std::string file = "\u00E4\u00F6\u00FC\u00C4\u00D6\u00DC.txt";
    EXPECT_EQ(form.entryFileName(0), *lha::utf8ToCp932Exact(file));

    fs::create_directories(root / "out");
    selectOnly({0});
    window.answerDialog(programPath(root / "out" / "x"));
    form.ExtractSelected();
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(namesIn(root / "out"), std::set<std::string>{folder});
    EXPECT_EQ(namesIn(root / "out" / folder), std::set<std::string>{file});
}

// A name CP932 cannot hold lists in its CP932 form with "?", and commands still reach it.
TEST_F(NamesEndToEnd, NamesOutsideCp932AreAddressedExactly) {
    fs::create_directories(root / "src");
    writeFile(root / "src" / "caf\u00E9.txt", "accent");
    writeFile(root / "src" / "cafe.txt", "plain");
    const fs::path archive = root / "u.lzh";
    pack(archive, root / "src", {"caf\u00E9.txt", "cafe.txt"});
    list(archive);
    ASSERT_EQ(window.listCount(), 3);
    EXPECT_EQ(window.lines[0].substr(0, 12), "caf?.txt    ");
    EXPECT_EQ(form.entryFileName(0), *lha::utf8ToCp932Exact("caf\u00E9.txt"));

    fs::create_directories(root / "out");
    selectOnly({0});
    window.answerDialog(programPath(root / "out" / "x"));
    form.ExtractSelected();
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(namesIn(root / "out"), std::set<std::string>{"caf\u00E9.txt"});
    EXPECT_EQ(readFile(root / "out" / "caf\u00E9.txt"), "accent");

    form.DeleteSelected();
    EXPECT_TRUE(window.messages.empty());
    list(archive);
    EXPECT_EQ(listedPaths(), Strings{"cafe.txt"});
}

// Deleting every entry leaves an empty archive that lists as such.
TEST_F(NamesEndToEnd, DeletingEveryEntryLeavesAnArchiveThatListsEmpty) {
    fs::create_directories(root / "src");
    writeFile(root / "src" / "a.txt", "a");
    writeFile(root / "src" / "b.txt", "b");
    const fs::path archive = root / "e.lzh";
    pack(archive, root / "src", {"a.txt", "b.txt"});
    list(archive);
    selectOnly({0, 1, 2});
    form.DeleteSelected();
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(window.listCount(), 1);

    list(archive);
    ASSERT_EQ(window.listCount(), 1);  // the totals line alone
    EXPECT_NE(window.lines[0].find(" 0 "), std::string::npos) << window.lines[0];
    EXPECT_EQ(form.Entries.at(0), nullptr);
    fs::create_directories(root / "out");
    window.answerDialog(programPath(root / "out" / "x"));
    form.ExtractAll();
    EXPECT_TRUE(window.messages.empty());
    EXPECT_TRUE(fs::is_empty(root / "out"));
}

// A folder entry without a name (what level-0 writers store for the folder being archived) is
// the destination itself: its lines extract and delete without "err", each as its own entry.
TEST_F(NamesEndToEnd, AnUnnamedFolderEntryIsTheDestinationItself) {
    const fs::path corpus = fs::path(LHA_CORPUS_DIR) / "lhasa" / "lha_unix114i" / "h0_subdir.lzh";
    if (!fs::exists(corpus)) GTEST_SKIP() << "corpus not found at " << LHA_CORPUS_DIR;
    const fs::path archive = root / "h0.lzh";
    fs::copy_file(corpus, archive);
    fs::permissions(archive, fs::perms::owner_write, fs::perm_options::add);
    list(archive);
    ASSERT_EQ(listedPaths(), (Strings{"./", "./", "hello.txt"}));

    fs::create_directories(root / "out");
    for (int line : {0, 1}) {
        selectOnly({line});
        window.answerDialog(programPath(root / "out" / "x"));
        form.ExtractSelected();
        EXPECT_TRUE(window.messages.empty()) << line;
    }
    EXPECT_TRUE(fs::is_empty(root / "out"));
    window.answerDialog(programPath(root / "out" / "x"));
    form.ExtractAll();
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(namesIn(root / "out"), std::set<std::string>{"hello.txt"});

    selectOnly({1});  // by position: the path is shared
    form.DeleteSelected();
    EXPECT_TRUE(window.messages.empty());
    list(archive);
    EXPECT_EQ(listedPaths(), (Strings{"./", "hello.txt"}));
    selectOnly({0});  // by its path, now unique
    form.DeleteSelected();
    EXPECT_TRUE(window.messages.empty());
    list(archive);
    EXPECT_EQ(listedPaths(), Strings{"hello.txt"});
}

// Packing a file whose name only looks like an entry's (or shares its fallback bytes) from the
// command line keeps that entry: each is its own.
TEST_F(NamesEndToEnd, PackingALookAlikeKeepsTheEntryItLooksLike) {
    for (const auto& [first, second] :
         {std::pair{"caf\u00E9.txt", "caf_.txt"}, std::pair{"\u301C.txt", "\uFF5E.txt"}}) {
        SCOPED_TRACE(second);
        const fs::path archive = root / "y.lzh";
        fs::create_directories(root / "s");
        for (const char* name : {first, second}) {
            fs::remove_all(root / "s");
            fs::create_directories(root / "s");
            writeFile(root / "s" / name, name);
            FakeWindow packing;
            PosixPlatform withFile({(root / "s" / name).string()});
            Form1 program(packing, withFile);
            packing.answerDialog(programPath(archive));
            program.Form_Load();
            EXPECT_TRUE(packing.messages.empty()) << packing.clipboard;
        }
        list(archive);
        ASSERT_EQ(listedPaths().size(), 2u);
        fs::remove_all(root / "s");
        fs::create_directories(root / "out");
        window.answerDialog(programPath(root / "out" / "x"));
        form.ExtractAll();
        const fs::path extracted = root / "out" / fs::path(root / "s").relative_path();
        EXPECT_EQ(namesIn(extracted), (std::set<std::string>{first, second}));
        fs::remove_all(root / "out");
        fs::remove(archive);
    }
}

// A folder entry "doc/" and a file "doc" in one archive: each line's command acts on its own
// entry alone, and the other line's entry stays.
TEST_F(NamesEndToEnd, AFolderLineAndAFileLineOfOneNameEachActAlone) {
    const fs::path archive = root / "doc.lzh";
    const auto build = [&] {
        fs::create_directories(root / "p1" / "doc");
        pack(root / "p1" / "one.lzh", root / "p1", {"doc"});
        fs::create_directories(root / "p2");
        writeFile(root / "p2" / "doc", "file");
        pack(root / "p2" / "one.lzh", root / "p2", {"doc"});
        std::string folder = readFile(root / "p1" / "one.lzh");
        folder.pop_back();  // the end marker
        writeFile(archive, folder + readFile(root / "p2" / "one.lzh"));
        fs::remove_all(root / "p1");
        fs::remove_all(root / "p2");
        list(archive);
    };
    build();
    ASSERT_EQ(listedPaths(), (Strings{"doc/", "doc"}));
    for (const auto& [line, left] : {std::pair{0, "doc"}, std::pair{1, "doc/"}}) {
        SCOPED_TRACE(line);
        build();
        selectOnly({line});
        form.DeleteSelected();
        EXPECT_TRUE(window.messages.empty());
        EXPECT_EQ(listedPaths(), Strings{left});
        list(archive);
        EXPECT_EQ(listedPaths(), Strings{left});
    }
    build();
    fs::create_directories(root / "out");
    selectOnly({1});
    window.answerDialog(programPath(root / "out" / "x"));
    form.ExtractSelected();
    EXPECT_TRUE(window.messages.empty());
    EXPECT_EQ(readFile(root / "out" / "doc"), "file");
}

// A name given on the command line whose CP932 bytes it shares with a twin (～ and 〜) reaches
// that very file, existing or not.
TEST_F(NamesEndToEnd, ANameThatHasACp932TwinComesInAsItself) {
    const fs::path twin = root / "a\u301C.lzh";   // 〜
    const fs::path named = root / "a\uFF5E.lzh";  // ～, which CP932 holds as 0x8160
    writeFile(twin, "twin");
    PosixPlatform before({named.string()});
    ASSERT_EQ(before.commandLineWords().size(), 1u);
    EXPECT_FALSE(platform.fileExists(before.commandLineWords()[0]));
    writeFile(named, "named");
    PosixPlatform after({named.string(), twin.string()});
    ASSERT_EQ(after.commandLineWords().size(), 2u);
    EXPECT_EQ(after.commandLineWords()[0], before.commandLineWords()[0]);
    for (const std::string& word : after.commandLineWords()) EXPECT_TRUE(platform.fileExists(word));
    EXPECT_NE(after.commandLineWords()[0], after.commandLineWords()[1]);
}

// An archive cut inside its last entry's data: the list still shows that entry, then "err";
// only that entry fails to extract.
TEST_F(NamesEndToEnd, AnEntryWithCutOffDataIsListedAndFailsAlone) {
    fs::create_directories(root / "src");
    writeFile(root / "src" / "a.txt", "first");
    std::string text;
    for (int i = 0; i < 400; ++i) text += "line " + std::to_string(i * 7919 % 1000) + "\n";
    writeFile(root / "src" / "b.txt", text);
    const fs::path archive = root / "cut.lzh";
    pack(archive, root / "src", {"a.txt", "b.txt"});
    fs::resize_file(archive, fs::file_size(archive) - 100);

    form.ArchivePath = programPath(archive);
    form.ListArchive();
    EXPECT_EQ(window.messages, Strings{"err"});
    EXPECT_EQ(listedPaths(), (Strings{"a.txt", "b.txt"}));

    fs::create_directories(root / "out");
    selectOnly({0});
    window.answerDialog(programPath(root / "out" / "x"));
    form.ExtractSelected();
    EXPECT_EQ(window.messages, Strings{"err"});  // nothing new
    EXPECT_EQ(readFile(root / "out" / "a.txt"), "first");
    selectOnly({1});
    window.answerDialog(programPath(root / "out" / "x"));
    form.ExtractSelected();
    EXPECT_EQ(window.messages, (Strings{"err", "err"}));
    EXPECT_FALSE(fs::exists(root / "out" / "b.txt"));
}

}  // namespace
}  // namespace mokuren::testing
