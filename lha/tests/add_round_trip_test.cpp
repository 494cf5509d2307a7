// "a": round trips per method through our reader and the peer tools, stored paths, replacing,
// folder trees, refusals that leave the archive untouched.
#include "archive/add.h"
#include "command/writing_verbs.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/atomic_file.h"
#include "archive/entry_batch.h"
#include "lha/unlha.h"
#include "support/write_fixture.h"

namespace {

using namespace lha::test;

// Calls the add engine directly, without a command text, and returns its result code. The output
// text is dropped, so tests that need the messages call lha::addToArchive() themselves.
std::int16_t add(const std::string& archive, const std::vector<std::string>& inputs,
                 lha::Method method = lha::Method::Lh5, int level = 5) {
    lha::CommandOutput output;
    lha::EncoderOptions options;
    options.method = method;
    options.level = level;
    return lha::addToArchive(archive, inputs, options, output);
}

// One input file of the round trip: its name below the input folder, in UTF-8, and its content.
struct Payload {
    std::string name;
    std::vector<std::uint8_t> bytes;
};

// The sizes sit around the edges: nothing, one byte, and one below, at and one above 65536. A long
// run and a block of zeros compress extremely well, while the random bytes do not compress at all.
std::vector<Payload> payloads() {
    std::vector<Payload> p;
    p.push_back({"empty", {}});
    p.push_back({"one", {'A'}});
    p.push_back({"k64minus", textBytes(65535, 1)});
    p.push_back({"k64", textBytes(65536, 2)});
    p.push_back({"k64plus", textBytes(65537, 3)});
    p.push_back({"run300", std::vector<std::uint8_t>(300, 'z')});
    p.push_back({"zeros70000", std::vector<std::uint8_t>(70000, 0)});
    p.push_back({"random", randomBytes(100000, 4)});
    // 3 << 20 is 3145728 bytes.
    p.push_back({"several_mb", textBytes(3 << 20, 5)});
    // 196 bytes of name make a top-level header of exactly 256 bytes before the low-byte fix-up.
    p.push_back({std::string(192, 'L') + ".txt", textBytes(1000, 6)});
    // Four characters of three UTF-8 bytes each. The test recognises this name by its byte E3 and
    // swaps in the CP932 spelling where the archive or a peer uses that.
    p.push_back({"\xE3\x81\xAF\xE3\x81\x98\xE3\x82\x81\xE3\x81\xAB.txt", textBytes(5000, 7)});
    return p;
}

// The parameter is the compression method, so the whole round trip runs once for each.
class AddRoundTrip : public ::testing::TestWithParam<lha::Method> {};

// Adds all payloads and a deep folder in one call, then compares the content three ways: against
// the entries' headers, through our own decoder, and through each peer tool that is installed.
TEST_P(AddRoundTrip, OurReaderAndEveryPeerGetTheBytesBack) {
    TempDir dir;
    makeDirs(dir / "in/deep/a/b/c/d/e/f");
    auto files = payloads();
    // Keyed by the UTF-8 name on disk; the checks below translate the key where the stored name is
    // CP932.
    std::map<std::string, std::vector<std::uint8_t>> expected;
    for (const auto& f : files) {
        writeFile(dir / ("in/" + f.name), f.bytes);
        expected[f.name] = f.bytes;
    }
    writeFile(dir / "in/deep/a/b/c/d/e/f/leaf.txt", "leaf\n");
    expected["deep/a/b/c/d/e/f/leaf.txt"] = {'l', 'e', 'a', 'f', '\n'};

    // Stored paths relative to the folder we run in.
    std::vector<std::string> inputs;
    for (const auto& f : files) inputs.push_back(f.name);
    inputs.push_back("deep");
    std::string archive = dir / "out.lzh";
    // The working folder belongs to the whole process, so it is saved here and put back right
    // after the add.
    char cwd[4096];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    ASSERT_EQ(::chdir((dir / "in").c_str()), 0);
    // CP932 for the command's names: the Japanese one is converted by the verb layer's caller.
    for (auto& input : inputs)
        if (input.find('\xE3') != std::string::npos) input = "\x82\xCD\x82\xB6\x82\xDF\x82\xC9.txt";
    // The result is kept and checked only after the folder is restored; asserting it here would
    // leave later tests running inside the temporary folder.
    std::int16_t result = add(archive, inputs, GetParam());
    ASSERT_EQ(::chdir(cwd), 0);
    ASSERT_EQ(result, 0);

    auto decoded = decodeArchive(archive);
    auto reader = lha::ArchiveReader::open(archive);
    ASSERT_TRUE(reader.ok());
    for (const auto& e : reader->entries()) {
        SCOPED_TRACE(e.path);
        // Folder entries carry no data, so the method and size checks do not apply to them.
        if (e.isDirectory) continue;
        if (e.originalSize == 0 || e.path == "random") {
            EXPECT_EQ(e.method, lha::Method::Lh0);  // nothing to gain: stored
            EXPECT_EQ(e.packedSize, e.originalSize);
        } else if (e.originalSize > 1000) {
            // Sizes from 1 to 1000 go unchecked, as so little data may or may not shrink: that
            // leaves out "one", "run300", the 1000-byte file with the long name and the 5-byte
            // leaf.txt.
            EXPECT_EQ(e.method, GetParam());
        }
    }
    for (const auto& [name, bytes] : expected) {
        // Stored names are CP932, so the UTF-8 key is translated before the lookup.
        std::string stored =
            name.find('\xE3') != std::string::npos ? "\x82\xCD\x82\xB6\x82\xDF\x82\xC9.txt" : name;
        // This has to come before the [] below, which would insert an empty vector for a missing
        // name; the payload "empty" would then match although its entry was lost.
        ASSERT_TRUE(decoded.count(stored)) << name;
        EXPECT_EQ(decoded[stored], bytes) << name;
    }
    // In the decoded map a folder's key ends with a slash, which tells it from a file of the same
    // name.
    EXPECT_TRUE(decoded.count("deep/a/b/c/d/e/f/")) << "folder entries are written";

    // Every tool extracts into a folder of its own, so that one peer's files cannot stand in for
    // another's.
    for (std::string tool : {"lhasa", "bsdtar", "7zz", "jlha"}) {
        SCOPED_TRACE(tool);
        bool ok = false;
        std::string log;
        // The return value says whether the tool could be run, while `ok` says whether its
        // extraction succeeded. Only the second is a failure of the test.
        if (!peerExtract(tool, archive, dir / ("peer-" + tool), ok, &log)) {
            std::printf("  (%s not installed: peer check skipped)\n", tool.c_str());
            continue;
        }
        EXPECT_TRUE(ok) << log;
        for (const auto& [name, bytes] : expected) {
            // bsdtar reads the code page header and writes the name in UTF-8; lhasa and 7-Zip
            // write the CP932 bytes as stored; jlha takes them for Latin-1 (its own choice).
            const bool japanese = name.find('\xE3') != std::string::npos;
            if (japanese && tool == "jlha") continue;
            // The name to look for on disk is the UTF-8 one, except where the tool writes the
            // stored CP932 bytes unchanged.
            std::string onDisk = name;
            if (japanese && tool != "bsdtar") onDisk = "\x82\xCD\x82\xB6\x82\xDF\x82\xC9.txt";
            EXPECT_EQ(readFile(dir / ("peer-" + tool + "/" + onDisk)), bytes) << name;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Methods, AddRoundTrip,
                         ::testing::Values(lha::Method::Lh5, lha::Method::Lh6, lha::Method::Lh7),
                         [](const ::testing::TestParamInfo<lha::Method>& p) {
                             // The dashes have to go because GoogleTest allows only letters,
                             // digits and underscores in the name: "-lh5-" becomes "lh5".
                             return std::string(lha::methodId(p.param).substr(1, 3));
                         });

// What the headers keep beside the names: the time (base header) and the mode (0x50), which
// the peers otherwise make up (lhasa 0600, bsdtar 0666 for a file).
TEST(AddRoundTripPeers, TimesAndModesReadBackEverywhere) {
    TempDir dir;
    makeDirs(dir / "in/sub");
    struct File {
        std::string path;
        mode_t mode;
        std::time_t mtime;
    };
    // The modes and times all differ, so a value taken from the wrong entry shows up. The folder
    // stands last for the sake of its time, which the files written into it would change.
    const File files[] = {{"plain.txt", 0644, 981173106},
                          {"sub/run.sh", 0755, 1000000000},
                          {"sub/private.txt", 0600, 1234567890},
                          {"sub", 0750, 1015211167}};
    for (const auto& f : files) {
        // The folder "sub" exists already, made by makeDirs(); it only gets its mode and time
        // here.
        if (f.path != "sub") writeFile(dir / ("in/" + f.path), f.path);
        ASSERT_EQ(::chmod((dir / ("in/" + f.path)).c_str(), f.mode), 0);
    }
    for (const auto& f : files) {  // the folder last: writing into it moves its time
        // Access and modification time, both in whole seconds, since the comparison at the end
        // looks at st_mtime alone.
        const struct timespec times[2] = {{f.mtime, 0}, {f.mtime, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, (dir / ("in/" + f.path)).c_str(), times, 0), 0);
    }
    char cwd[4096];
    ASSERT_TRUE(::getcwd(cwd, sizeof cwd));
    ASSERT_EQ(::chdir((dir / "in").c_str()), 0);
    // Naming "sub" brings in the folder's own entry and the two files below it, so all four items
    // are covered by two inputs.
    const std::int16_t result = add(dir / "out.lzh", {"plain.txt", "sub"});
    ASSERT_EQ(::chdir(cwd), 0);
    ASSERT_EQ(result, 0);
    for (std::string tool : {"lhasa", "bsdtar"}) {
        SCOPED_TRACE(tool);
        bool ok = false;
        std::string log;
        if (!peerExtract(tool, dir / "out.lzh", dir / ("peer-" + tool), ok, &log)) {
            std::printf("  (%s not installed: peer check skipped)\n", tool.c_str());
            continue;
        }
        ASSERT_TRUE(ok) << log;
        for (const auto& f : files) {
            SCOPED_TRACE(f.path);
            struct stat st {};
            ASSERT_EQ(::stat((dir / ("peer-" + tool + "/" + f.path)).c_str(), &st), 0);
            // The mask drops the file type bits and keeps the permissions with the set-id and
            // sticky bits.
            EXPECT_EQ(st.st_mode & 07777, f.mode);
            EXPECT_EQ(st.st_mtime, f.mtime);
        }
    }
}

// A stored path never starts at the root or climbs out of the extraction folder. Note that ".." is
// dropped without taking back the part before it: "a/./b//c/../d" becomes "a/b/c/d", not "a/b/d".
// An input with no name left, such as "." or "/", gives an empty path.
TEST(AddStoredPath, IsMadeRelative) {
    const std::pair<std::string, std::string> cases[] = {
        {"a.txt", "a.txt"},
        {"/home/u/a.txt", "home/u/a.txt"},
        {"./a.txt", "a.txt"},
        {"../../x/a.txt", "x/a.txt"},
        {"a/./b//c/../d", "a/b/c/d"},
        {"docs/", "docs"},
        {".", ""},
        {"/", ""},
    };
    for (const auto& [given, stored] : cases) EXPECT_EQ(lha::storedPathOf(given), stored) << given;
}

// Inputs that overlap must not store a path twice, and the first mention decides the position.
TEST(AddPlan, KeepsEachStoredPathOnceWhereItWasFirstNamed) {
    TempDir dir;
    const std::string folder = dir / "d";
    ::mkdir(folder.c_str(), 0755);
    // The names run from f100 to f199. Their equal width makes the order by name the same as the
    // order by number, which the expected list relies on.
    for (int i = 0; i < 100; ++i) writeFile(folder + "/f" + std::to_string(100 + i), "x");
    lha::AddPlan plan;
    // The folder again, one of its files again and one of its files first: the index grows
    // past its first size while paths are met again.
    for (const std::string& input : {folder + "/f150", folder, folder + "/f150", folder})
        ASSERT_FALSE(lha::planInput(plan, input).has_value()) << input;
    // The folder's own stored path, without the leading slash; every expected path is built on it.
    const std::string base = lha::storedPathOf(folder);
    // f150 was named first and so comes before its own folder. The folder then adds itself and its
    // other 99 files, which makes 101 items, and the last two inputs add nothing.
    std::vector<std::string> expected{base + "/f150", base};
    for (int i = 0; i < 100; ++i)
        if (i != 50) expected.push_back(base + "/f" + std::to_string(100 + i));
    std::vector<std::string> stored;
    for (const auto& item : plan.items) stored.push_back(item.storedPath);
    EXPECT_EQ(stored, expected);
    // The lookup must find every path even after the index has grown.
    for (const auto& path : expected) EXPECT_TRUE(plan.stores(path)) << path;
    // Near misses: a shorter name, a longer one, the folder with a slash added, and the empty
    // path. A lookup that compared only prefixes would accept some of them.
    for (const std::string& other : {base + "/f15", base + "/f1500", base + "/", std::string()})
        EXPECT_FALSE(plan.stores(other)) << other;
}

// Renaming an entry in the archive must not change which file on disk is read for it.
TEST(AddPlan, AnItemKeepsItsFileSystemPathWhenItsStoredPathChanges) {
    // In the first case the file-system path equals the stored path, in the second it has more in
    // front. Both have to survive a change of the stored path.
    for (const std::string fsPath : {"docs/a.txt", "/home/u/docs/a.txt"}) {
        lha::AddItem item;
        item.storedPath = "docs/a.txt";
        // The stored path is already set at this point, so the two can be compared when the
        // file-system path is given.
        item.setFsPath(fsPath);
        EXPECT_EQ(item.fsPath(), fsPath);
        item.setStoredPath("renamed/a.txt");
        EXPECT_EQ(item.storedPath, "renamed/a.txt");
        EXPECT_EQ(item.fsPath(), fsPath);
        item.setStoredPath(fsPath);  // back to the same bytes
        EXPECT_EQ(item.fsPath(), fsPath);
        // One more change after the two were equal again: the file-system path must not follow the
        // stored one from then on.
        item.setStoredPath("again");
        EXPECT_EQ(item.fsPath(), fsPath);
    }
}

// The second add names only a.txt, so b.txt has to be carried over from the existing archive.
TEST(Add, ReplacesAnEntryOfTheSamePathAndKeepsTheOthers) {
    TempDir dir;
    writeFile(dir / "a.txt", "first version\n");
    writeFile(dir / "b.txt", "other\n");
    std::string archive = dir / "x.lzh";
    ASSERT_EQ(add(archive, {dir / "a.txt", dir / "b.txt"}), 0);
    writeFile(dir / "a.txt", "second, longer version\n");
    ASSERT_EQ(add(archive, {dir / "a.txt"}), 0);
    auto decoded = decodeArchive(archive);
    // Inputs are given with the temporary folder's path, so the entries are stored below that path
    // made relative.
    std::string base = lha::storedPathOf(dir.path());
    // Still two paths: the new version took the place of the old one and did not arrive under
    // another name.
    ASSERT_EQ(decoded.size(), 2u);
    auto a = decoded[base + "/a.txt"];
    EXPECT_EQ(std::string(a.begin(), a.end()), "second, longer version\n");
    auto b = decoded[base + "/b.txt"];
    EXPECT_EQ(std::string(b.begin(), b.end()), "other\n");
}

// Each refused command must leave the old bytes in place and no temporary file behind.
TEST(Add, FailuresLeaveTheArchiveByteIdentical) {
    TempDir dir;
    writeFile(dir / "a.txt", "keep me\n");
    std::string archive = dir / "x.lzh";
    ASSERT_EQ(add(archive, {dir / "a.txt"}), 0);
    // The reference for all cases: since each must leave the file unchanged, they can share one
    // archive.
    auto before = readFile(archive);

    struct Case {
        std::vector<std::string> inputs;
        std::int16_t expected;
    };
    // No input and an empty name are bad commands, and so is adding the archive to itself. The
    // fourth case puts a good file before a missing one: the command has to fail as a whole,
    // without replacing a.txt first.
    const Case cases[] = {
        {{}, lha::result::kBadCommand},
        {{""}, lha::result::kBadCommand},
        {{dir / "missing.txt"}, lha::result::kCannotOpen},
        {{dir / "a.txt", dir / "missing.txt"}, lha::result::kCannotOpen},
        {{archive}, lha::result::kBadCommand},
    };
    for (const auto& c : cases) {
        // Names the case by its last input; back() on an empty list would be undefined, hence the
        // check.
        SCOPED_TRACE(c.inputs.empty() ? "(none)" : c.inputs.back());
        EXPECT_EQ(add(archive, c.inputs), c.expected);
        EXPECT_EQ(readFile(archive), before);
        EXPECT_TRUE(tempFilesIn(dir.path()).empty());
    }
    // Not an archive: never overwritten.
    writeFile(dir / "notes.lzh", "plain text, not an archive\n");
    // The input is fine here, so the refusal can only come from the target's content.
    EXPECT_EQ(add(dir / "notes.lzh", {dir / "a.txt"}), lha::result::kNotArchive);
    auto notes = readFile(dir / "notes.lzh");
    EXPECT_EQ(std::string(notes.begin(), notes.end()), "plain text, not an archive\n");
}

// Adding through a link must update the file it points to, not put a new file in the link's place.
TEST(Add, KeepsModeAndReplacesTheTargetOfASymlink) {
    TempDir dir;
    writeFile(dir / "a.txt", "a\n");
    writeFile(dir / "b.txt", "b\n");
    makeDirs(dir / "real");
    std::string archive = dir / "real/x.lzh";
    ASSERT_EQ(add(archive, {dir / "a.txt"}), 0);
    // An unusual mode, so that a fresh file made with default permissions would be noticed.
    ASSERT_EQ(::chmod(archive.c_str(), 0640), 0);
    // A relative target is resolved from the link's own folder, so it works whatever the current
    // folder is.
    ASSERT_EQ(::symlink("real/x.lzh", (dir / "link.lzh").c_str()), 0);
    ASSERT_EQ(add(dir / "link.lzh", {dir / "b.txt"}), 0);

    struct stat link {
    }, target{};
    // lstat() looks at the link itself, while the stat() below looks at the real archive.
    ASSERT_EQ(::lstat((dir / "link.lzh").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
    ASSERT_EQ(::stat(archive.c_str(), &target), 0);
    EXPECT_EQ(target.st_mode & 07777, 0640u);
    // Both a.txt and b.txt are there, so the second add read the old archive through the link.
    EXPECT_EQ(decodeArchive(archive).size(), 2u);
    // The search is in the real archive's folder, not in the link's.
    EXPECT_TRUE(tempFilesIn(dir / "real").empty());
}

// Here the switches and quoted names go through the parser, unlike in the tests that use add().
TEST(Add, ThroughTheCommandText) {
    TempDir dir;
    writeFile(dir / "a.txt", std::string(5000, 'q'));
    std::string out;
    EXPECT_EQ(unlha("a -lh7 -best \"" + dir / "x.lzh" + "\" \"" + dir / "a.txt" + "\"", &out), 0)
        << out;
    auto reader = lha::ArchiveReader::open(dir / "x.lzh");
    ASSERT_TRUE(reader.ok());
    ASSERT_EQ(reader->entries().size(), 1u);
    EXPECT_EQ(reader->entries()[0].method, lha::Method::Lh7);
    // The viewer adds one command-line word at a time, with an output size of 0.
    writeFile(dir / "b.txt", "second\n");
    // There is no terminating zero, so the comparison below gives the length explicitly. With a
    // size of 0 not even a terminator may be written.
    char untouched[4] = {'k', 'e', 'e', 'p'};
    std::string command = "a " + dir / "x.lzh" + " " + dir / "b.txt";
    EXPECT_EQ(UnLha(command.c_str(), untouched, 0), 0);
    EXPECT_EQ(std::string(untouched, 4), "keep");
    EXPECT_EQ(decodeArchive(dir / "x.lzh").size(), 2u);
    // An empty word is an error.
    auto before = readFile(dir / "x.lzh");
    // The text ends in a space with no file name after it, so there is nothing to add and the
    // archive must stay as it is.
    EXPECT_NE(unlha("a " + dir / "x.lzh" + " "), 0);
    EXPECT_EQ(readFile(dir / "x.lzh"), before);
}

}  // namespace

namespace {

// ThreadSanitizer runs the encoder some fifty times slower: there the large files of the tree are
// an eighth of their size, still of several pieces each, so that its run in CI stays short.
#if defined(__SANITIZE_THREAD__)
constexpr std::size_t kLarge = 8;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
// Clang reports the sanitizer through __has_feature. The test needs an #if of its own, because a
// compiler that lacks __has_feature could not parse the call on the line above.
constexpr std::size_t kLarge = 8;
#else
// Without the sanitizer the files keep their full size.
constexpr std::size_t kLarge = 1;
#endif
#else
// Reached by a compiler that offers neither way of asking, or that is not running the sanitizer.
constexpr std::size_t kLarge = 1;
#endif

// A tree of every kind of entry, with files of several pieces and files to store.
void writeMixedTree(const TempDir& dir) {
    makeDirs(dir / "in/sub/deeper");
    writeFile(dir / "in/empty", std::vector<std::uint8_t>{});
    // 2500000 bytes, or 312500 under ThreadSanitizer.
    writeFile(dir / "in/noise", randomBytes(2'500'000 / kLarge, 61));
    writeFile(dir / "in/text", textBytes(3'300'000 / kLarge, 62));
    // Sizes climb in steps of 997 from 100 to 38983 bytes, so few of them fall on round
    // boundaries.
    for (unsigned i = 0; i < 40; ++i)
        writeFile(dir / ("in/sub/f" + std::to_string(i)), textBytes(100 + 997 * i, 63 + i));
    // More small files than one worker takes at once, every tenth of them stored.
    makeDirs(dir / "in/many");
    // The files m3, m13 and so on up to m143 are random, 15 in all. The others hold 2 * i bytes of
    // text, which makes m0 empty and m149 298 bytes long.
    for (unsigned i = 0; i < 150; ++i)
        writeFile(dir / ("in/many/m" + std::to_string(i)),
                  i % 10 == 3 ? randomBytes(200 + i, 200 + i) : textBytes(2 * i, 400 + i));
    // Noise, then text: an entry whose first pieces are left unparsed still shrinks.
    auto mixed = randomBytes(1'200'000 / kLarge, 64);
    auto text = textBytes(1'500'000 / kLarge, 65);
    // The text follows the noise in the same file, 2700000 bytes in full size, so a decision to
    // store made on the beginning alone would be wrong.
    mixed.insert(mixed.end(), text.begin(), text.end());
    writeFile(dir / "in/sub/deeper/mixed", mixed);
    // Random bytes with every eighth stretch a 3-byte repeat from nearby: too few 4-byte
    // repeats for the quick scan, yet the parse shrinks it, so it must not be stored.
    auto threes = randomBytes(900'000 / kLarge, 66);
    // Starting at 100 keeps at - 60 inside the buffer, and the loop's bound does the same for the
    // end. As 60 is not a multiple of 8, the source lands on bytes 4 to 6 of an earlier stretch,
    // which are still random, and not on an earlier copy.
    for (std::size_t at = 100; at + 3 < threes.size(); at += 8)
        std::copy_n(threes.begin() + static_cast<std::ptrdiff_t>(at - 60), 3,
                    threes.begin() + static_cast<std::ptrdiff_t>(at));
    writeFile(dir / "in/threes", threes);
}

}  // namespace

// Work split among threads must not show in the result: for each method and level, the archive and
// the messages of 2 and 7 threads are compared with those of one.
TEST(AddThreads, TheArchiveIsTheSameForEveryNumberOfThreads) {
    TempDir dir;
    writeMixedTree(dir);
    for (auto [method, level] : {std::pair{lha::Method::Lh5, 5}, std::pair{lha::Method::Lh7, 9}}) {
        SCOPED_TRACE(level);
        std::vector<std::uint8_t> first;
        std::string firstText;
        for (unsigned threads : {1u, 2u, 7u}) {
            SCOPED_TRACE(threads);
            const std::string archive = dir / ("t" + std::to_string(threads) + ".lzh");
            lha::CommandOutput output;
            ASSERT_EQ(lha::addToArchive(archive, {dir / "in"}, {method, level}, output, threads),
                      lha::result::kOk)
                << output.text();
            const auto bytes = readFile(archive);
            // Empty only on the first run, with one thread, which becomes the reference. The
            // entries need checking only there, since the later archives must equal it byte for
            // byte.
            if (first.empty()) {
                first = bytes;
                firstText = output.text();
                auto reader = lha::ArchiveReader::open(archive);
                ASSERT_TRUE(reader.ok());
                for (const auto& e : reader->entries()) {
                    // Noise and the empty file are stored; everything else shrinks.
                    if (e.path.find("many/") != std::string::npos) {  // tiny text may not shrink
                        // Random files are the ones whose number ends in 3, such as m13, and these
                        // have to be stored. The other small files may go either way.
                        if (e.path.ends_with("3")) {
                            EXPECT_EQ(e.method, lha::Method::Lh0) << e.path;
                        }
                        continue;
                    }
                    // Both "mixed" and "threes" count as shrinking here, which is what they were
                    // built for.
                    const bool stored = e.path.ends_with("noise") || e.path.ends_with("empty");
                    if (e.isDirectory) continue;
                    EXPECT_EQ(e.method == lha::Method::Lh0, stored) << e.path;
                }
                // Equal archives could be equally broken, so the reference is also tested by
                // reading it back.
                std::string text;
                EXPECT_EQ(::UnLha("t \"" + archive + "\"", text), lha::result::kOk) << text;
            } else {
                EXPECT_TRUE(bytes == first);
                EXPECT_EQ(output.text(), firstText);
            }
            // The next method uses the same names, and adding to an archive left over would update
            // it instead of making a new one.
            std::remove(archive.c_str());
        }
    }
}

// The file holds fewer bytes than its entry announces. The batch must report that as a failure to
// read, for the right entry, whether it runs on one thread or four.
TEST(AddThreads, AFileShorterThanPlannedIsAReadFailure) {
    TempDir dir;
    const std::string path = dir / "shrunk";
    writeFile(path, textBytes(1'000'000, 67));
    for (unsigned threads : {1u, 4u}) {
        auto out = lha::AtomicFile::create(dir / "a.lzh");
        ASSERT_TRUE(out.ok());
        writeFile(dir / "small", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'});
        // A named string keeps the pointer from c_str() valid until writeEntries() has returned.
        const std::string small = dir / "small";
        std::vector<lha::EntryToWrite> entries(2);
        entries[0].path = "small";
        entries[0].fsPath = small.c_str();
        // The exact length of "hello", so this entry succeeds and the failure belongs to the
        // second one alone.
        entries[0].size = 5;
        entries[1].path = "shrunk";
        entries[1].fsPath = path.c_str();
        entries[1].size = 3'000'000;  // planned when it was longer
        std::vector<std::size_t> done;
        lha::BatchProgress progress;
        // Records the finished entries in the order they are reported.
        progress.entryDone = [&](std::size_t i, const lha::WrittenEntry&) {
            done.push_back(i);
            return true;
        };
        auto failure = lha::writeEntries(*out, entries, {}, threads, progress);
        ASSERT_TRUE(failure.has_value());
        // Index 1 is the shortened file, and `reading` tells a source that failed from an output
        // that did.
        EXPECT_EQ(failure->index, 1u);
        EXPECT_TRUE(failure->reading);
        // The good entry before it was reported as done, the failed one was not.
        EXPECT_EQ(done, std::vector<std::size_t>{0});
    }
}

// Testing with several threads must print the same text as with one, errors included.
TEST(CheckThreads, MessagesComeInArchiveOrderWhateverTheThreads) {
    TempDir dir;
    makeDirs(dir / "in");
    for (unsigned i = 0; i < 30; ++i)
        writeFile(dir / ("in/f" + std::to_string(100 + i)), textBytes(70000 + 3000 * i, 80 + i));
    const std::string archive = dir / "a.lzh";
    lha::CommandOutput made;
    ASSERT_EQ(lha::addToArchive(archive, {dir / "in"}, {}, made, 4), lha::result::kOk);
    // Two entries with a damaged byte in their data: CRC errors among good ones.
    auto bytes = readFile(archive);
    {
        // The block ends the reader's life before the file is written again; only the offsets are
        // needed from it.
        auto reader = lha::ArchiveReader::open(archive);
        ASSERT_TRUE(reader.ok());
        for (std::size_t k : {7u, 20u}) {
            const auto& e = reader->entries()[k];
            // XOR with a value other than zero always changes the byte. It lies in the middle of
            // the packed data, so the headers stay intact and every entry is still found.
            bytes[e.dataOffset + e.packedSize / 2] ^= 0x55;
        }
    }
    writeFile(archive, bytes);
    std::string one, many;
    // One thread gives the reference text and result code, which must already report the damage.
    const auto result1 = ::UnLha("t -j1 \"" + archive + "\"", one);
    EXPECT_NE(result1, lha::result::kOk);
    EXPECT_EQ(::UnLha("t -j6 \"" + archive + "\"", many), result1);
    EXPECT_EQ(many, one);
    EXPECT_NE(one.find("f107"), std::string::npos);
    // Equal texts could both be out of order, so the order of two neighbouring good entries is
    // checked as well.
    EXPECT_LT(one.find("f101: OK"), one.find("f102: OK"));
}
