// Entries at the edges of what archives hold: a folder entry without a name (the destination
// itself), checked through every verb that can address it.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lha/command_text.h"
#include "lha/unlha.h"
#include "support/archive_builder.h"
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

struct Outcome {
    std::int16_t code;
    std::string output;
};

Outcome run(const std::string& command) {
    Outcome o;
    o.code = UnLha(command, o.output);
    return o;
}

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

}  // namespace
