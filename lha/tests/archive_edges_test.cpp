// Entries at the edges of what archives hold: a folder entry without a name (the destination
// itself), checked through every verb that can address it; entries whose data the file cuts
// off, which are listed and fail alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lha/command_text.h"
#include "lha/unlha.h"
#include "support/archive_builder.h"
#include "support/command_run.h"
#include "support/corpus.h"
#include "support/list_text.h"

namespace {

namespace fs = std::filesystem;
namespace r = lha::result;
using lha::test::ArchiveBuilder;
using lha::test::EntrySpec;
using lha::test::listedPaths;
using lha::test::TempDir;
using Paths = std::vector<std::string>;

using Outcome = lha::test::CommandRun;
constexpr auto run = lha::test::runCommand;

std::string q(const std::string& argument) {
    return lha::quoteArgument(argument);
}

// What level-0 writers store for the folder being archived: a -lhd- entry with no name.
EntrySpec unnamedFolder() {
    EntrySpec e;
    e.level = 0;
    e.method = "-lhd-";
    return e;
}

Paths filesUnder(const std::string& folder) {
    Paths names;
    if (!fs::exists(folder)) return names;
    for (const auto& item : fs::recursive_directory_iterator(folder))
        names.push_back(fs::relative(item.path(), folder).string());
    std::sort(names.begin(), names.end());
    return names;
}

// The list names both unnamed folders "./" (never "/", the root, which a command would take for
// a destination), and every command that names one, by that path or by position, succeeds
// without touching anything; "d" removes exactly the entry it names.
void checkUnnamedFolders(const std::string& archive, const std::string& fileName) {
    const Outcome list = run("l " + q(archive));
    ASSERT_EQ(list.code, r::kOk) << list.output;
    ASSERT_EQ(listedPaths(list.output), (Paths{"./", "./", fileName})) << list.output;

    TempDir dir;
    const std::string out = dir / "out/";
    for (const std::string selector : {"./", ".", "-#1", "-#2", "-#1 -#2"}) {
        for (const std::string verb : {"x -c", "e -c"}) {
            const Outcome o = run(verb + " " + q(archive) + " " + q(out) + " " + selector);
            EXPECT_EQ(o.code, r::kOk) << verb << " " << selector << "\n" << o.output;
            EXPECT_EQ(o.output, "") << verb << " " << selector;
        }
        const Outcome t = run("t " + q(archive) + " " + selector);
        EXPECT_EQ(t.code, r::kOk) << "t " << selector << "\n" << t.output;
        EXPECT_EQ(t.output, "") << "t " << selector;
    }
    EXPECT_EQ(filesUnder(out), Paths{});
    const Outcome all = run("x -c " + q(archive) + " " + q(out));
    EXPECT_EQ(all.code, r::kOk) << all.output;
    EXPECT_EQ(filesUnder(out), Paths{fileName});

    const std::string copy = dir / "copy.lzh";
    fs::copy_file(archive, copy);
    fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
    const Outcome d1 = run("d " + q(copy) + " " + q(out) + " -#2");
    EXPECT_EQ(d1.code, r::kOk) << d1.output;
    EXPECT_EQ(listedPaths(run("l " + q(copy)).output), (Paths{"./", fileName}));
    const Outcome d2 = run("d " + q(copy) + " " + q(out) + " ./");
    EXPECT_EQ(d2.code, r::kOk) << d2.output;
    EXPECT_EQ(listedPaths(run("l " + q(copy)).output), Paths{fileName});
}

TEST(UnnamedFolderEntry, IsTheDestinationItselfForEveryVerb) {
    TempDir dir;
    ArchiveBuilder()
        .add(unnamedFolder())
        .add(unnamedFolder())
        .add(lha::test::storedFile("hello.txt", "hello\n", 0))
        .writeTo(dir / "h0.lzh");
    checkUnnamedFolders(dir / "h0.lzh", "hello.txt");
}

TEST(UnnamedFolderEntry, CorpusArchivesFromOs9AndUnix) {
    const std::string corpus = lha::test::corpusDir();
    if (corpus.empty()) GTEST_SKIP() << lha::test::corpusMissing();
    for (const char* file :
         {"lhasa/lha_osk_201/h0_subdir.lzh", "lhasa/lha_unix114i/h0_subdir.lzh"}) {
        SCOPED_TRACE(file);
        checkUnnamedFolders(corpus + "/" + file, "hello.txt");
    }
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The list of an archive whose last entry's data is cut off is whole, footer included, and then
// says "truncated" (result 9). Only that entry fails to extract or test; the others still do,
// and naming only them succeeds.
void checkCutLastEntry(const std::string& archive, const Paths& paths) {
    const Outcome list = run("l " + q(archive));
    EXPECT_EQ(list.code, r::kBrokenArchive) << list.output;
    EXPECT_EQ(listedPaths(list.output), paths) << list.output;
    const std::string footer = std::to_string(paths.size()) + " files";
    const std::size_t totals = list.output.find(footer);
    const std::size_t said = list.output.find(": truncated");
    EXPECT_NE(totals, std::string::npos) << list.output;
    EXPECT_TRUE(said != std::string::npos && said > totals) << list.output;
    EXPECT_TRUE(endsWith(list.output, "\n")) << list.output;

    TempDir dir;
    const std::string out = dir / "out/";
    const std::string cut = paths.back();
    for (const std::string verb : {"x -c", "e -c"}) {
        const Outcome all = run(verb + " " + q(archive) + " " + q(out));
        EXPECT_EQ(all.code, r::kBrokenArchive) << all.output;
        EXPECT_NE(all.output.find(cut + ": truncated\n"), std::string::npos) << all.output;
        Paths written(paths.begin(), paths.end() - 1);
        EXPECT_EQ(filesUnder(out), written) << verb;
        fs::remove_all(out);
    }
    const Outcome test = run("t " + q(archive));
    EXPECT_EQ(test.code, r::kBrokenArchive) << test.output;
    for (std::size_t i = 0; i + 1 < paths.size(); ++i)
        EXPECT_NE(test.output.find(paths[i] + ": OK\n"), std::string::npos) << test.output;
    EXPECT_NE(test.output.find(cut + ": truncated\n"), std::string::npos) << test.output;
    if (paths.size() > 1) {
        const Outcome first = run("x -c " + q(archive) + " " + q(out) + " -#1");
        EXPECT_EQ(first.code, r::kOk) << first.output;
        EXPECT_EQ(run("t " + q(archive) + " " + q(paths.front())).code, r::kOk);
    }
    EXPECT_EQ(run("t " + q(archive) + " " + q(cut)).code, r::kBrokenArchive);
    const Outcome byPosition =
        run("x -c " + q(archive) + " " + q(out) + " -#" + std::to_string(paths.size()));
    EXPECT_EQ(byPosition.code, r::kBrokenArchive) << byPosition.output;
    EXPECT_FALSE(fs::exists(out + cut));
}

TEST(CutOffData, TheEntryIsListedAndFailsAlone) {
    TempDir dir;
    ArchiveBuilder full;
    full.add(lha::test::storedFile("a.txt", "first\n"))
        .add(lha::test::storedFile("b.txt", "second\n", 1))
        .add(lha::test::storedFile("c.txt", std::string(1000, 'c'), 0));
    const std::size_t size = full.build().size();
    // Cut inside the last entry's data, and right after its header.
    for (const std::size_t cutTo : {size - 500, size - 1001}) {
        SCOPED_TRACE(cutTo);
        ArchiveBuilder(full).endMarker(false).truncateTo(cutTo).writeTo(dir / "cut.lzh");
        checkCutLastEntry(dir / "cut.lzh", {"a.txt", "b.txt", "c.txt"});
    }
    // A cut inside a header leaves that entry out: nothing of it can be read.
    ArchiveBuilder(full).truncateTo(size - 1010).writeTo(dir / "header.lzh");
    const Outcome list = run("l " + q(dir / "header.lzh"));
    EXPECT_EQ(list.code, r::kBrokenArchive) << list.output;
    EXPECT_EQ(listedPaths(list.output), (Paths{"a.txt", "b.txt"})) << list.output;
}

TEST(CutOffData, CorpusArchives) {
    const std::string corpus = lha::test::corpusDir();
    if (corpus.empty()) GTEST_SKIP() << lha::test::corpusMissing();
    const std::pair<const char*, const char*> cases[] = {
        {"lhasa/regression/truncated.lzh", "GPL-2"},
        {"libxmp/depack_lha_invalid_clen.lha", "OSS.r-type"},
    };
    for (const auto& [file, path] : cases) {
        SCOPED_TRACE(file);
        checkCutLastEntry(corpus + "/" + file, {path});
    }
}

}  // namespace
