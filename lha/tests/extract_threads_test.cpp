// Extraction on several threads: the same files, times, modes and links, and the same text, in
// archive order, whatever the number of threads; a stop leaves only whole files, each one
// reported.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "archive/atomic_file.h"
#include "archive/extractor.h"
#include "codec/encoder.h"
#include "codec/method.h"
#include "lha/command_text.h"
#include "lha/unlha.h"
#include "support/archive_builder.h"

namespace lha {
namespace {

namespace fs = std::filesystem;
using test::Bytes;
using test::EntrySpec;

Bytes pattern(std::size_t size, unsigned seed) {
    Bytes bytes(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& b : bytes) {
        x = x * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

// The time ArchiveBuilder stores in every entry.
constexpr time_t kStoredTime = 724331008;

EntrySpec file(const std::string& path, Bytes content) {
    auto member = test::storedFile(path, "");
    member.packed = std::move(content);
    return member;
}

// Everything under `folder` that extraction decides: each name's kind, bytes or link target,
// permission bits and modification time.
std::map<std::string, std::string> snapshot(const std::string& folder) {
    std::map<std::string, std::string> seen;
    for (auto it = fs::recursive_directory_iterator(folder);
         it != fs::recursive_directory_iterator(); ++it) {
        const std::string path = it->path().string();
        struct stat st {};
        EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
        std::string what = std::to_string(st.st_mode & 07777);
        if (S_ISLNK(st.st_mode)) {
            // (A link keeps the time it was made.)
            what += " -> " + fs::read_symlink(it->path()).string();
            seen[it->path().lexically_relative(folder).string()] = what;
            continue;
        }
        if (S_ISREG(st.st_mode)) {
            what += " " + std::to_string(st.st_mtime);
            std::uint64_t hash = 14695981039346656037u;
            for (std::uint8_t byte : test::readFile(path)) hash = (hash ^ byte) * 1099511628211u;
            what += " = " + std::to_string(st.st_size) + " bytes, hash " + std::to_string(hash);
        } else {
            // A folder without an entry of its own has the time of its last change.
            what += st.st_mtime == kStoredTime ? " stored time /" : " /";
        }
        seen[it->path().lexically_relative(folder).string()] = what;
    }
    return seen;
}

// The names whose state differs between two snapshots, with both states ("" when they agree).
std::string differences(const std::map<std::string, std::string>& a,
                        const std::map<std::string, std::string>& b) {
    std::string text;
    std::map<std::string, std::string> all = a;
    all.insert(b.begin(), b.end());
    for (const auto& [name, state] : all) {
        const auto x = a.find(name), y = b.find(name);
        const std::string left = x == a.end() ? "(none)" : x->second;
        const std::string right = y == b.end() ? "(none)" : y->second;
        if (left != right) text += name + ": " + left + " / " + right + "\n";
    }
    return text;
}

class ExtractThreads : public ::testing::Test {
  protected:
    std::int16_t run(const std::string& verb, const std::string& dest) {
        output.clear();
        return UnLha(verb + " " + quoteArgument(archive) + " " + quoteArgument(dest + "/"), output);
    }

    test::TempDir dir;
    std::string archive = dir / "A.LZH";
    std::string output;
};

// A tree of many folders and files (some large enough to be a run of their own), with what
// the order decides: the same path twice (near and far apart, and in another case), a damaged
// entry, a refused name, folder entries, links and a file that replaces a link of its name.
// And an archive where a file comes after entries that need a folder of its name.
TEST_F(ExtractThreads, SameFilesAndTextWhateverTheThreads) {
    test::ArchiveBuilder tree;
    unsigned seed = 0;
    for (int d = 0; d < 24; ++d) {
        const std::string folder = "d" + std::to_string(10 + d);
        if (d % 3 == 0) tree.add(test::directoryEntry(folder));
        for (int f = 0; f < 20; ++f) {
            const std::size_t size =
                (d * 20 + f) % 120 == 0 ? (1u << 20) + 7 : 50 + 97 * static_cast<std::size_t>(f);
            tree.add(file(folder + "/f" + std::to_string(10 + f), pattern(size, ++seed)));
        }
        if (d == 5) tree.add(file("d10/f12", pattern(300, 999)));       // far from the first
        if (d == 7) tree.add(file("d17/F15", pattern(400, 998)));       // another case, same run
        if (d == 9) tree.add(file("d19/f13", pattern(500, 997)));       // same run as the first
        if (d == 11) tree.add(test::storedFile("../outside", "no\n"));  // refused
        if (d == 13) {
            auto bad = file("d23/bad", pattern(5000, 996));
            bad.dataCrc = 0x1234;
            tree.add(bad);
        }
    }
    tree.add(test::symlinkEntry("d10/link", "f11"));
    tree.add(test::symlinkEntry("d11/replaced", "f11"));
    tree.add(file("d11/replaced", pattern(10, 995)));
    tree.add(file("d10/f12", pattern(600, 994)));  // the third of its name

    // (A file ahead of a folder of its name is taken for the folder's attributes and left out.)
    test::ArchiveBuilder conflict;
    for (int f = 0; f < 30; ++f) conflict.add(file("a/b/c" + std::to_string(f), pattern(200, 2)));
    conflict.add(file("a/b", pattern(100, 1)));
    conflict.add(file("a/c", pattern(100, 3)));

    for (const auto* built : {&tree, &conflict}) {
        built->writeTo(archive);
        for (const std::string verb : {"x", "e", "x -c", "e -c"}) {
            SCOPED_TRACE(verb);
            std::string one[2];
            std::map<std::string, std::string> files[2];
            std::int16_t result[2] = {};
            for (const std::string threads : {"-j1", "-j2", "-j7"}) {
                SCOPED_TRACE(threads);
                const std::string dest = dir / ("out" + threads);
                // Twice into the same folder: the second time every name exists already.
                for (int pass = 0; pass < 2; ++pass) {
                    const auto rc = run(verb + " " + threads, dest);
                    if (threads == "-j1") {
                        one[pass] = output;
                        result[pass] = rc;
                        files[pass] = snapshot(dest);
                        continue;
                    }
                    EXPECT_EQ(rc, result[pass]);
                    EXPECT_EQ(output, one[pass]);
                    EXPECT_EQ(differences(snapshot(dest), files[pass]), "");
                }
                fs::remove_all(dest);
            }
            if (built != &tree) continue;
            // What the order decided, once (the other thread counts gave the same).
            const bool replace = verb.ends_with("-c");
            const std::string f12 = verb[0] == 'x' ? "d10/f12" : "f12";
            // The first failure: the second d10/f12 (kept), else the refused name.
            EXPECT_EQ(result[0], replace ? result::kUnsafeName : result::kCannotWrite) << one[0];
            EXPECT_NE(one[0].find("d23/bad: CRC error"), std::string::npos) << one[0];
            EXPECT_NE(one[0].find("../outside: "), std::string::npos) << one[0];
            EXPECT_EQ(files[0].count(verb[0] == 'x' ? "d23/bad" : "bad"), 0u);
            EXPECT_EQ(one[0].find("exists, not overwritten") != std::string::npos, !replace)
                << one[0];
            EXPECT_EQ(files[0][f12].find(" = 600 bytes") != std::string::npos, replace) << f12;
            if (verb[0] == 'x') {
                EXPECT_TRUE(files[0]["d10/link"].ends_with(" -> f11"));
                EXPECT_EQ(files[0]["d11/replaced"].find(" -> "), std::string::npos);
            }
        }
    }
}

TEST_F(ExtractThreads, AStopLeavesWholeFilesEachReported) {
    test::ArchiveBuilder builder;
    std::map<std::string, Bytes> content;
    for (int i = 0; i < 24; ++i) {
        const std::string name = "f" + std::to_string(10 + i);
        content[name] = pattern(2u << 20, static_cast<unsigned>(i));
        builder.add(file(name, content[name]));
    }
    builder.writeTo(archive);
    const std::string dest = dir / "out";
    std::vector<std::string> names;
    UnLhaSetProgressCallback([](const Progress& p) { return p.bytesDone == 0; });
    UnLhaSetCursorMode(1);
    const auto rc = run("x -j4", dest);
    UnLhaSetCursorMode(0);
    UnLhaSetProgressCallback({});
    EXPECT_EQ(rc, result::kCancelled) << output;
    EXPECT_TRUE(output.ends_with("cancelled\n")) << output;
    for (const auto& e : fs::directory_iterator(dest)) {
        const std::string name = e.path().filename().string();
        ASSERT_FALSE(isTempName(name));
        ASSERT_EQ(content.count(name), 1u) << name;
        EXPECT_EQ(test::readFile(e.path().string()), content[name]) << name;
        EXPECT_NE(output.find(name + ": extracted\n"), std::string::npos) << name;
        names.push_back(name);
    }
    // Every file reported is there, in archive order.
    std::size_t reported = 0, at = 0;
    for (const auto& [name, bytes] : content) {
        const auto found = output.find(name + ": extracted\n");
        if (found == std::string::npos) continue;
        EXPECT_GE(found, at);
        at = found;
        ++reported;
    }
    EXPECT_EQ(reported, names.size()) << output;
}

// One large entry: its CRC and writing run on a second thread beside the decoding when there
// are threads to spare, and a compressed one hands its decoder's buffers over without a copy.
// The file, a CRC error and a stop come out as on one thread, for stored and compressed data.
TEST_F(ExtractThreads, ALargeEntryWithASecondThread) {
    Bytes text;  // 4 MiB of lines: sixteen of the decoder's buffers
    for (unsigned line = 0; text.size() < (4u << 20); ++line) {
        const std::string s = "line " + std::to_string(line * 7919 % 100003) + " of the text\n";
        text.insert(text.end(), s.begin(), s.end());
    }
    auto member = [&](const std::string& method) {
        if (method == "-lh0-") return file("big.bin", pattern(12u << 20, 7));
        VectorSink packed;
        EXPECT_TRUE(encode(text, {methodFromId(method), 5}, packed).ok());
        auto m = file("big.bin", packed.bytes);
        m.method = method;
        m.original = text;
        return m;
    };
    for (const std::string method : {"-lh0-", "-lh5-", "-lh7-"}) {
        SCOPED_TRACE(method);
        const EntrySpec good = member(method);
        const Bytes& expected = good.original ? *good.original : good.packed;
        for (const bool damaged : {false, true}) {
            EntrySpec stored = good;
            if (damaged) stored.dataCrc = 0x4321;
            test::ArchiveBuilder().add(stored).writeTo(archive);
            std::string one;
            for (const std::string threads : {"-j1", "-j3"}) {
                SCOPED_TRACE(threads);
                const std::string dest = dir / ("out" + threads);
                EXPECT_EQ(run("x " + threads, dest), damaged ? result::kCrcError : result::kOk);
                if (threads == "-j1") one = output;
                EXPECT_EQ(output, one);
                std::vector<std::string> names;
                for (const auto& e : fs::directory_iterator(dest))
                    names.push_back(e.path().filename().string());
                EXPECT_EQ(names, damaged ? std::vector<std::string>{}
                                         : std::vector<std::string>{"big.bin"});
                if (!damaged) {
                    EXPECT_EQ(test::readFile(dest + "/big.bin"), expected);
                }
                fs::remove_all(dest);
            }
        }
        // Stopped in the middle: nothing stays, no temporary file either.
        test::ArchiveBuilder().add(good).writeTo(archive);
        UnLhaSetProgressCallback([](const Progress& p) { return p.bytesDone == 0; });
        UnLhaSetCursorMode(1);
        const auto rc = run("x -j3", dir / "stopped");
        UnLhaSetCursorMode(0);
        UnLhaSetProgressCallback({});
        EXPECT_EQ(rc, result::kCancelled) << output;
        EXPECT_TRUE(fs::is_empty(dir / "stopped"));
        fs::remove_all(dir / "stopped");
    }
}

}  // namespace
}  // namespace lha

namespace lha {
namespace {

// The plan for files of `paths`, each of `size` bytes.
ExtractPlan planOf(const Extractor& extractor, const std::vector<std::string>& paths,
                   std::uint64_t size) {
    std::vector<Entry> entries(paths.size());
    std::vector<const Entry*> pointers;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        entries[i].path = paths[i];
        entries[i].originalSize = size;
        pointers.push_back(&entries[i]);
    }
    return extractor.plan(pointers);
}

// A file and a folder of the same path never run at once: which of them fails would depend on
// timing. Paths are compared as extraction folds them.
TEST(ExtractPlanner, AFileWhereAnotherEntryNeedsAFolderKeepsOneThread) {
    struct PlanCase {
        std::vector<std::string> paths;
        bool parallel;
    };
    const PlanCase cases[] = {
        {{"a/b/c", "a/b"}, false}, {{"a/b", "a/b/c"}, false}, {{"A/B/c", "a/b"}, false},
        {{"a/x", "b/y"}, true},    {{"a/b", "a/bc/d"}, true},
    };
    test::TempDir dir;
    auto extractor = Extractor::open(dir.path(), {});
    ASSERT_TRUE(extractor);
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.paths[0] + ", " + c.paths[1]);
        EXPECT_EQ(planOf(*extractor, c.paths, 1000).parallel, c.parallel);
    }
}

// A path met again (as extraction folds it) is left to the calling thread, after the entry that
// decides whether it overwrites; other paths, however alike, still go to the workers.
TEST(ExtractPlanner, APathMetTwiceRunsOnTheCallingThread) {
    struct SeenCase {
        std::vector<std::string> paths;
        std::vector<bool> calling;
    };
    const SeenCase cases[] = {
        {{"a/x", "a/x"}, {false, true}},
        {{"a/X", "A/x", "a/x"}, {false, true, true}},
        {{"a/x", "a/y", "b/x"}, {false, false, false}},
        {{"ab/c", "a/bc", "abc"}, {false, false, false}},
    };
    test::TempDir dir;
    auto extractor = Extractor::open(dir.path(), {});
    ASSERT_TRUE(extractor);
    for (const SeenCase& c : cases) {
        SCOPED_TRACE(c.paths[0] + ", " + c.paths[1]);
        EXPECT_EQ(planOf(*extractor, c.paths, 10).onCallingThread, c.calling);
    }
}

// A folder's files are one run, however many there are, so that one thread creates them; only
// their size splits a folder. Runs start where the folder changes.
TEST(ExtractPlanner, AFoldersFilesRunOnOneThreadUnlessLarge) {
    struct Group {
        std::string folder;
        std::size_t files;
        std::uint64_t size;
    };
    struct RunCase {
        std::vector<Group> groups;
        std::vector<std::size_t> runStarts;
    };
    const RunCase cases[] = {
        {{{"a", 1000, 100}}, {0}},
        {{{"a", 300, 100}, {"b", 2, 100}, {"a/c", 5, 100}}, {0, 300, 302}},
        {{{"a", 3, 600u << 10}, {"b", 1, 3u << 20}, {"b", 1, 10}}, {0, 2, 3, 4}},
    };
    test::TempDir dir;
    auto extractor = Extractor::open(dir.path(), {});
    ASSERT_TRUE(extractor);
    for (const RunCase& c : cases) {
        std::vector<Entry> entries;
        for (const Group& g : c.groups) {
            for (std::size_t i = 0; i < g.files; ++i) {
                Entry& e = entries.emplace_back();
                e.path = g.folder + "/f" + std::to_string(entries.size());
                e.originalSize = g.size;
            }
        }
        std::vector<const Entry*> pointers;
        for (const Entry& e : entries) pointers.push_back(&e);
        const ExtractPlan plan = extractor->plan(pointers);
        EXPECT_TRUE(plan.parallel);
        EXPECT_EQ(plan.runStarts, c.runStarts) << c.groups.front().folder;
    }
}

}  // namespace
}  // namespace lha
