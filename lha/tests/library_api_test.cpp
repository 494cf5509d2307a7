// The structured C interface (lha/unlha_archive.h) and the size_t forms of UnLha: handles
// opened three ways, entry records, streams and their CRC check, extraction with its choices,
// rewrites that commit whole or not at all, and handles that do not wait for UnLha's lock.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "archive/atomic_file.h"
#include "lha/codepage.h"
#include "lha/command_text.h"
#include "lha/unlha.h"
#include "lha/unlha_archive.h"
#include "support/archive_builder.h"
#include "support/files.h"

namespace lha {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// A system path as a command argument.
std::string quotedPath(const std::string& path) {
    // Commands are read as CP932 text, so the path is converted first and quoted second; the
    // quotes keep a space in the build folder's path from splitting it into two arguments.
    return quoteArgument(utf8ToCp932Exact(path).value());
}

// Owns one handle for a scope, so a failed ASSERT that leaves the test early still frees it. Do
// not copy it: the copy would hold the same pointer and both destructors would free it. The loops
// below therefore list the raw `a` members instead.
struct Handle {
    unlha_archive* a = unlha_new();
    ~Handle() { unlha_free(a); }
    operator unlha_archive*() const { return a; }
};

// Reads one entry to its end in pieces of up to 1000 bytes and leaves the last result in
// `*result`. If the stream cannot be opened, the loop is not entered and an empty string comes
// back with the open's result.
std::string readAll(unlha_archive* a, std::size_t index, int* result) {
    unlha_stream* s = nullptr;
    *result = unlha_stream_open(a, index, &s);
    std::string out;
    char buffer[1000];
    std::size_t got = 0;
    // The order of the tests matters: the read happens only after a good result, and `got` is
    // looked at only if that read succeeded. A failing read thus adds nothing to `out`, and a good
    // read of 0 bytes is the end.
    while (*result == UNLHA_OK &&
           (*result = unlha_stream_read(s, buffer, sizeof buffer, &got)) == UNLHA_OK && got > 0)
        out.append(buffer, got);
    unlha_stream_close(s);
    return out;
}

// GoogleTest makes a new fixture object for each test, so `dir` and `big` are never shared between
// tests.
class LibraryApi : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder is named after the running test and emptied first, so files left by an
        // earlier run cannot satisfy an existence check. Nothing removes it afterwards.
        dir = fs::path(LHA_TEST_BINARY_DIR) / "library_api" /
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // An archive written through the interface itself: a file, a folder, a name CP932 cannot
    // hold and a larger compressed file.
    std::string writeSample(const std::string& name = "sample.lzh") {
        const std::string path = (dir / name).string();
        Handle h;
        EXPECT_EQ(unlha_open_write(h, path.c_str(), UNLHA_WRITE_NEW), UNLHA_OK);
        // The order of these additions fixes the positions the tests use: 0 is a.txt, 1 the folder
        // docs, 2 docs/café〜.txt and 3 big.bin. Changing it, or adding an entry, breaks the counts
        // of 4 and the index arguments below.
        EXPECT_EQ(unlha_add_bytes(h, "a.txt", "hello\n", 6, 1700000000, 0644, UNLHA_METHOD_LH5, 0),
                  UNLHA_OK);
        EXPECT_EQ(unlha_add_folder(h, "docs", 1700000000, 0755), UNLHA_OK);
        EXPECT_EQ(unlha_add_bytes(h, "docs/café〜.txt", "exact", 5, 1700000000, 0600,
                                  UNLHA_METHOD_LH0, 0),
                  UNLHA_OK);
        EXPECT_EQ(unlha_add_bytes(h, "big.bin", big.data(), big.size(), 1700000000, 0644,
                                  UNLHA_METHOD_LH7, 0),
                  UNLHA_OK);
        // The additions are only pending until here; without the commit there would be no archive
        // at `path` for the callers to open.
        EXPECT_EQ(unlha_commit(h), UNLHA_OK) << unlha_error_message(h);
        return path;
    }
    fs::path dir;
    // Just over 3,000,000 bytes of lines whose numbers run 0, 919, 838, 757 and so on. As 919 and
    // 1000 share no factor, all 1000 numbers come up before the text repeats, every 8,890 bytes.
    // Some 337,000 lines take the product to about 2.7 billion, which fits unsigned but would
    // overflow a signed int.
    std::string big = [] {
        std::string s;
        for (unsigned i = 0; s.size() < 3'000'000; ++i)
            s += "line " + std::to_string(i * 7919u % 1000u) + "\n";
        return s;
    }();
};

// Opens the same archive bytes four ways and puts every handle through one set of checks, so a
// difference between the ways of opening shows up as a failure of one loop pass.
TEST_F(LibraryApi, OpensByPathDescriptorAndMemoryAlikeWithEveryField) {
    const std::string path = writeSample();
    const Bytes bytes = test::readFile(path);
    Handle byPath, byFd, inMemory;
    ASSERT_EQ(unlha_open_path(byPath, path.c_str()), UNLHA_OK);
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_EQ(unlha_open_fd(byFd, fd), UNLHA_OK);
    ::close(fd);  // the handle keeps its own descriptor
    // `bytes` is declared before the handles and so is destroyed after them; the memory stays
    // valid for as long as `inMemory` is in use.
    ASSERT_EQ(unlha_open_memory(inMemory, bytes.data(), bytes.size()), UNLHA_OK);
    // Any name the system holds, UTF-8 or not.
    const std::string odd = (dir / "bytes\xFF\xFE.lzh").string();
    fs::copy_file(path, odd);
    Handle byOddName;
    ASSERT_EQ(unlha_open_path(byOddName, odd.c_str()), UNLHA_OK) << unlha_error_message(byOddName);
    for (unlha_archive* a : {byPath.a, byFd.a, inMemory.a, byOddName.a}) {
        ASSERT_EQ(unlha_entry_count(a), 4u);
        // Position 4 is one past the last of the four entries: the answer is a null pointer, which
        // a caller has to check before using the record.
        EXPECT_EQ(unlha_entry_at(a, 4), nullptr);
        const unlha_entry* e = unlha_entry_at(a, 2);
        EXPECT_STREQ(e->name, "docs/café〜.txt");
        EXPECT_EQ(e->name_source, UNLHA_NAME_UTF16);
        EXPECT_STREQ(e->method, "-lh0-");
        EXPECT_EQ(e->original_size, 5u);
        EXPECT_EQ(e->kind, UNLHA_KIND_FILE);
        EXPECT_EQ(e->header_level, 2);
        EXPECT_EQ(e->os_id, 'U');
        EXPECT_EQ(e->time_kind, UNLHA_TIME_UTC);
        EXPECT_EQ(e->mtime, 1700000000);
        EXPECT_TRUE(e->has_mode);
        // The mode carries the file type as well: 0100000 marks a regular file, added to the 0600
        // that writeSample passed.
        EXPECT_EQ(e->mode, 0100600u);
        EXPECT_EQ(e->flags, 0u);
        EXPECT_EQ(unlha_entry_at(a, 1)->kind, UNLHA_KIND_FOLDER);
        EXPECT_STREQ(unlha_entry_at(a, 3)->method, "-lh7-");
        std::size_t index = 99;
        // The folder was added as "docs" and is also found with a slash at its end. The next
        // lookup shows that a name without its accent is no match.
        EXPECT_EQ(unlha_find_entry(a, "docs/", &index), UNLHA_OK);
        EXPECT_EQ(index, 1u);
        EXPECT_EQ(unlha_find_entry(a, "docs/cafe.txt", &index), UNLHA_NO_MATCH);
        int r = 0;
        EXPECT_EQ(readAll(a, 3, &r), big);
        EXPECT_EQ(r, UNLHA_OK);
    }
}

// Builds an archive whose four entries each show one condition, checks how the records tell them,
// then extracts to see that the two bad entries do not keep the good ones from being written.
TEST_F(LibraryApi, RecordsTellOldHeadersDamageAndRefusedNames) {
    test::EntrySpec dos = test::storedFile("OLD.TXT", "old", 0);
    dos.time = 0;  // no valid DOS stamp
    test::EntrySpec level1 = test::storedFile("NEW.TXT", "new", 1);
    test::EntrySpec unsafe = test::storedFile("../evil", "x", 1);
    Bytes whole = test::ArchiveBuilder()
                      .add(dos)
                      .add(level1)
                      .add(unsafe)
                      .add(test::storedFile("cut", "0123456789"))
                      .endMarker(false)
                      .build();
    // Without an end marker the archive ends in the ten bytes of "cut", so taking four leaves six.
    // With a marker, part of the four would be the marker itself.
    whole.resize(whole.size() - 4);  // the last entry's data is cut off
    Handle h;
    ASSERT_EQ(unlha_open_memory(h, whole.data(), whole.size()), UNLHA_OK);
    ASSERT_EQ(unlha_entry_count(h), 4u);
    EXPECT_EQ(unlha_entry_at(h, 0)->time_kind, UNLHA_TIME_NONE);
    EXPECT_EQ(unlha_entry_at(h, 0)->name_source, UNLHA_NAME_BASE_HEADER);
    EXPECT_EQ(unlha_entry_at(h, 1)->time_kind, UNLHA_TIME_DOS_LOCAL);
    EXPECT_EQ(unlha_entry_at(h, 1)->header_level, 1);
    // The flags are a bit set, so the one of interest is masked out and others may be set beside
    // it.
    EXPECT_TRUE(unlha_entry_at(h, 2)->flags & UNLHA_ENTRY_UNSAFE_NAME);
    EXPECT_TRUE(unlha_entry_at(h, 3)->flags & UNLHA_ENTRY_TRUNCATED);
    int r = 0;
    readAll(h, 3, &r);
    EXPECT_EQ(r, UNLHA_BROKEN_ARCHIVE);
    // Extraction refuses the unsafe name and the cut entry, and writes the others.
    const std::string out = (dir / "out").string();
    // Two entries fail in this run; the result and the message are expected to be those of the
    // unsafe name, which comes before the cut entry in the archive.
    EXPECT_EQ(unlha_extract(h, out.c_str(), nullptr, 0, UNLHA_EXISTING_SKIP, 0), UNLHA_UNSAFE_NAME);
    EXPECT_NE(std::string(unlha_error_message(h)).find("../evil"), std::string::npos)
        << unlha_error_message(h);
    EXPECT_TRUE(fs::exists(dir / "out" / "NEW.TXT"));
    // This is where "../evil" would land if it were followed from the folder `out`.
    EXPECT_FALSE(fs::exists(dir / "evil"));
    EXPECT_FALSE(fs::exists(dir / "out" / "cut"));
}

// Every field of a record, to compare the records of a walk with those of an open.
std::string recordText(const unlha_entry& e) {
    // Names and the link target are taken by pointer and length, so a NUL inside one would not
    // hide what follows it. The index and header offset are included, so a walk has to number and
    // place its entries just as an open does.
    return std::to_string(e.index) + "|" + std::string(e.name, e.name_length) + "|" +
           std::string(e.stored_name, e.stored_name_length) + "|" + std::to_string(e.name_source) +
           std::to_string(e.name_encoding) + "|" + std::to_string(e.code_page) + "|" +
           std::to_string(e.kind) + "|" + std::string(e.link_target, e.link_target_length) + "|" +
           std::to_string(e.original_size) + "/" + std::to_string(e.packed_size) + "|" + e.method +
           "|" + std::to_string(e.header_level) + std::to_string(e.os_id) + "|" +
           std::to_string(e.has_crc) + std::to_string(e.crc) + "|" + std::to_string(e.mtime) +
           std::to_string(e.time_kind) + "|" + std::to_string(e.has_mode) + std::to_string(e.mode) +
           "|" + std::to_string(e.flags) + "|" + std::to_string(e.header_offset);
}

// What `collect` gathers through its user pointer. The default of SIZE_MAX lets a walk run to its
// end.
struct Walked {
    std::vector<std::string> records;
    std::size_t stopAfter = SIZE_MAX;
};

// Copies the record into text at once, since the walking handle has no entries to ask afterwards.
// The entry is stored before the limit is tested: with `stopAfter` 1, the first call keeps one
// record and returns 0, which ends the walk.
int collect(const unlha_entry* e, void* user) {
    auto* w = static_cast<Walked*>(user);
    w->records.push_back(recordText(*e));
    return w->records.size() < w->stopAfter ? 1 : 0;
}

TEST_F(LibraryApi, WalksGiveTheRecordsOfAnOpenKeepNoneAndStopWhenAsked) {
    test::EntrySpec link = test::symlinkEntry("link", "target", 2);
    Bytes damaged = test::ArchiveBuilder()
                        .add(test::storedFile("../evil", "x", 1))
                        .add(link)
                        .add(test::storedFile("cut", "0123456789"))
                        .endMarker(false)
                        .build();
    damaged.resize(damaged.size() - 4);  // the last entry's data is cut off
    const std::string cut = (dir / "cut.lzh").string();
    test::writeFile(cut, damaged);
    Bytes broken = test::ArchiveBuilder().add(test::storedFile("good", "1")).build();
    broken.back() = 0x33;  // where the end marker was, a header that is none
    broken.insert(broken.end(), 30, 0x33);
    const std::string brokenPath = (dir / "broken.lzh").string();
    test::writeFile(brokenPath, broken);

    // One whole archive, one with cut data and one with a false header after a good entry. All
    // three open with UNLHA_OK; what went wrong while reading the headers is told by
    // unlha_walk_result.
    for (const std::string& path : {writeSample(), cut, brokenPath}) {
        SCOPED_TRACE(path);
        Handle opened;
        ASSERT_EQ(unlha_open_path(opened, path.c_str()), UNLHA_OK);
        std::vector<std::string> kept;
        for (std::size_t i = 0; i < unlha_entry_count(opened); ++i)
            kept.push_back(recordText(*unlha_entry_at(opened, i)));
        Handle h;
        Walked byPath, byFd;
        ASSERT_EQ(unlha_walk_path(h, path.c_str(), collect, &byPath), UNLHA_OK);
        EXPECT_EQ(byPath.records, kept);
        // A walk hands its records to the visitor only and leaves the handle empty.
        EXPECT_EQ(unlha_entry_count(h), 0u);
        EXPECT_EQ(unlha_walk_result(h), unlha_walk_result(opened));
        // Compares two truth values, so it checks both directions: the false header must give
        // UNLHA_BROKEN_ARCHIVE, and the whole archive and the one with cut data must not.
        EXPECT_EQ(unlha_walk_result(h) == UNLHA_BROKEN_ARCHIVE, path == brokenPath);
        EXPECT_STREQ(unlha_error_message(h), unlha_error_message(opened));
        const int fd = ::open(path.c_str(), O_RDONLY);
        ASSERT_EQ(unlha_walk_fd(h, fd, collect, &byFd), UNLHA_OK);
        ::close(fd);
        EXPECT_EQ(byFd.records, kept);
    }
    Handle h;
    Walked first;
    first.stopAfter = 1;
    // A visitor's stop is reported both as the call's result and as the walk result, so a caller
    // can tell it from a walk that reached the end.
    EXPECT_EQ(unlha_walk_path(h, cut.c_str(), collect, &first), UNLHA_CANCELLED);
    EXPECT_EQ(first.records.size(), 1u);
    EXPECT_EQ(unlha_walk_result(h), UNLHA_CANCELLED);
    // Failures to open are an open's; a walk needs a visitor.
    Walked none;
    EXPECT_EQ(unlha_walk_path(h, (dir / "missing.lzh").c_str(), collect, &none), UNLHA_CANNOT_OPEN);
    EXPECT_NE(std::string(unlha_error_message(h)).find("missing.lzh"), std::string::npos);
    EXPECT_EQ(unlha_walk_fd(h, -1, collect, &none), UNLHA_CANNOT_OPEN);
    EXPECT_EQ(unlha_walk_path(h, cut.c_str(), nullptr, nullptr), UNLHA_BAD_COMMAND);
    EXPECT_TRUE(none.records.empty());
}

TEST_F(LibraryApi, StreamsHoldTheEndBackUntilTheCrcIsGood) {
    test::EntrySpec bad = test::storedFile("bad.txt", "payload with a wrong CRC");
    bad.dataCrc = 0x1234;
    const Bytes bytes = test::ArchiveBuilder().add(bad).build();
    Handle h;
    ASSERT_EQ(unlha_open_memory(h, bytes.data(), bytes.size()), UNLHA_OK);
    int r = 0;
    const std::string got = readAll(h, 0, &r);
    EXPECT_EQ(r, UNLHA_CRC_ERROR);
    // The payload has 24 bytes, so at most 23 may come out: a reader that ignores the result still
    // cannot mistake what it got for the whole file.
    EXPECT_LT(got.size(), std::string("payload with a wrong CRC").size());
    // Into a descriptor: everything is written, and the result says the CRC failed.
    const std::string file = (dir / "bad.out").string();
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    EXPECT_EQ(unlha_read_to_fd(h, 0, fd), UNLHA_CRC_ERROR);
    ::close(fd);
    EXPECT_EQ(unlha_test(h, nullptr, 0), UNLHA_CRC_ERROR);
    EXPECT_NE(std::string(unlha_error_message(h)).find("bad.txt: CRC error"), std::string::npos);
    // A stream outlives its handle.
    const std::string path = writeSample();
    // A plain pointer and not a `Handle`, because it is freed by hand while the stream is still
    // open; a `Handle` would free it a second time at the end of the test.
    unlha_archive* a = unlha_new();
    ASSERT_EQ(unlha_open_path(a, path.c_str()), UNLHA_OK);
    unlha_stream* s = nullptr;
    ASSERT_EQ(unlha_stream_open(a, 0, &s), UNLHA_OK);
    unlha_free(a);
    // A read gives what is there (all but the last byte before the CRC is known), never more.
    std::string got2;
    char buffer[16];
    std::size_t n = 0;
    // The pieces are joined before comparing, since the 6 bytes may come as 5 and then 1 although
    // the buffer has room for 16.
    while ((r = unlha_stream_read(s, buffer, sizeof buffer, &n)) == UNLHA_OK && n > 0)
        got2.append(buffer, n);
    EXPECT_EQ(r, UNLHA_OK);
    EXPECT_EQ(got2, "hello\n");
    unlha_stream_close(s);
}

TEST_F(LibraryApi, ExistingFilesAreKeptReplacedOrRefusedAsAsked) {
    const std::string path = writeSample();
    Handle h;
    ASSERT_EQ(unlha_open_path(h, path.c_str()), UNLHA_OK);
    const std::string out = (dir / "dest").string();
    struct Case {
        int existing;
        int result;
        const char* content;
    };
    fs::create_directories(out);
    for (const Case& c : {Case{UNLHA_EXISTING_SKIP, UNLHA_OK, "mine"},
                          Case{UNLHA_EXISTING_FAIL, UNLHA_CANNOT_WRITE, "mine"},
                          Case{UNLHA_EXISTING_REPLACE, UNLHA_OK, "hello\n"}}) {
        // The file is written anew for each case, so no case depends on what the one before it
        // left.
        test::writeFile(out + "/a.txt", std::string_view("mine"));
        const std::size_t first = 0;
        EXPECT_EQ(unlha_extract(h, out.c_str(), &first, 1, c.existing, 0), c.result) << c.existing;
        const Bytes now = test::readFile(out + "/a.txt");
        EXPECT_EQ(std::string(now.begin(), now.end()), c.content) << c.existing;
    }
    // The valid positions are 0 to 3. A position outside them is refused as no match, and the next
    // call shows that an unknown choice for existing files is refused too.
    const std::size_t beyond = 4;
    EXPECT_EQ(unlha_extract(h, out.c_str(), &beyond, 1, UNLHA_EXISTING_SKIP, 0), UNLHA_NO_MATCH);
    EXPECT_EQ(unlha_extract(h, out.c_str(), nullptr, 0, 7, 0), UNLHA_BAD_COMMAND);
    // Everything, with the exact name.
    EXPECT_EQ(unlha_extract(h, out.c_str(), nullptr, 0, UNLHA_EXISTING_REPLACE, 0), UNLHA_OK);
    // The calls above selected only a.txt or were refused, so this file can only come from the
    // extraction of everything.
    EXPECT_TRUE(fs::exists(fs::path(out) / "docs" / "café〜.txt"));
}

TEST_F(LibraryApi, ProgressReachesTheHandlesCallbackAndCancels) {
    const std::string path = writeSample();
    Handle h;
    ASSERT_EQ(unlha_open_path(h, path.c_str()), UNLHA_OK);
    struct Seen {
        int calls = 0;
        std::uint64_t bytesTotal = 0;
        bool stop = false;
    } seen;
    // The lambda captures nothing, as it must to become a C function pointer; its state travels
    // through the user pointer. `seen` has to outlive every operation on the handle that reports
    // progress.
    unlha_set_progress(
        h,
        [](const unlha_progress* p, void* user) {
            auto* s = static_cast<Seen*>(user);
            ++s->calls;
            s->bytesTotal = p->bytes_total;
            return s->stop ? 0 : 1;
        },
        &seen);
    ASSERT_EQ(unlha_set_threads(h, 1), UNLHA_OK);
    EXPECT_EQ(unlha_extract(h, (dir / "all").c_str(), nullptr, 0, UNLHA_EXISTING_SKIP, 0),
              UNLHA_OK);
    EXPECT_GE(seen.calls, 2);
    // The total counts unpacked sizes: 6 for a.txt, 5 for the stored file and the whole of `big`.
    // The folder adds nothing.
    EXPECT_EQ(seen.bytesTotal, 6u + 5u + big.size());
    // This stays set for the rest of the test. The callback belongs to the handle and survives
    // unlha_open_write, which is why the commit below is cancelled as well.
    seen.stop = true;
    EXPECT_EQ(unlha_extract(h, (dir / "none").c_str(), nullptr, 0, UNLHA_EXISTING_SKIP, 0),
              UNLHA_CANCELLED);
    EXPECT_FALSE(fs::exists(dir / "none" / "big.bin"));
    // A cancelled commit leaves the archive as it was.
    const Bytes before = test::readFile(path);
    ASSERT_EQ(unlha_open_write(h, path.c_str(), UNLHA_WRITE_UPDATE), UNLHA_OK);
    ASSERT_EQ(unlha_add_bytes(h, "more", "x", 1, 0, 0644, UNLHA_METHOD_LH5, 0), UNLHA_OK);
    EXPECT_EQ(unlha_commit(h), UNLHA_CANCELLED);
    EXPECT_EQ(test::readFile(path), before);
}

TEST_F(LibraryApi, RewritesCommitWholeReplaceByNameAndLeaveNothingOnFailure) {
    const std::string path = writeSample();
    const std::string tree = (dir / "tree").string();
    fs::create_directories(tree + "/x");
    test::writeFile(tree + "/x/1.txt", std::string_view("one"));
    test::writeFile(tree + "/2.txt", std::string_view("two"));
    fs::create_symlink("2.txt", tree + "/link");  // skipped, as documented
    Handle h;
    ASSERT_EQ(unlha_open_write(h, path.c_str(), UNLHA_WRITE_UPDATE), UNLHA_OK);
    ASSERT_EQ(unlha_entry_count(h), 4u);
    // Positions are those of the archive as opened.
    EXPECT_EQ(unlha_delete(h, 3), UNLHA_OK);  // big.bin
    EXPECT_EQ(unlha_add_path(h, tree.c_str(), "t", UNLHA_METHOD_LH5, 0), UNLHA_OK)
        << unlha_error_message(h);
    EXPECT_EQ(unlha_add_bytes(h, "a.txt", "replaced", 8, 0, 0644, UNLHA_METHOD_LH5, 0), UNLHA_OK);
    // A pending addition is replaced by a later one of its path, which comes last.
    EXPECT_EQ(unlha_add_bytes(h, "t/2.txt", "again", 5, 0, 0644, UNLHA_METHOD_LH5, 0), UNLHA_OK);
    EXPECT_EQ(unlha_add_path(h, (dir / "missing").c_str(), nullptr, UNLHA_METHOD_LH5, 0),
              UNLHA_CANNOT_OPEN);
    // Refused names, like the missing path before them, leave the earlier pending changes in
    // place: the commit below still succeeds with all of them.
    for (const char* bad : {"../x", "/abs", "a//b", "", "a\\b"})
        EXPECT_NE(unlha_add_bytes(h, bad, "x", 1, 0, 0644, UNLHA_METHOD_LH5, 0), UNLHA_OK) << bad;
    const Bytes before = test::readFile(path);
    EXPECT_EQ(test::readFile(path), before);  // nothing before the commit
    ASSERT_EQ(unlha_commit(h), UNLHA_OK) << unlha_error_message(h);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < unlha_entry_count(h); ++i)
        names.push_back(unlha_entry_at(h, i)->name);
    // Kept entries come first in their old order, then the additions in the order of their calls,
    // a folder before its contents. The old a.txt is gone from the front because its replacement
    // counts as an addition, and t/2.txt has moved behind it because the later addition took the
    // place of the one from the tree.
    EXPECT_EQ(names, (std::vector<std::string>{"docs", "docs/café〜.txt", "t", "t/x", "t/x/1.txt",
                                               "a.txt", "t/2.txt"}));
    int r = 0;
    EXPECT_EQ(readAll(h, 5, &r), "replaced");
    EXPECT_EQ(readAll(h, 6, &r), "again");
    // The engine's own reader agrees.
    std::string text;
    EXPECT_EQ(UnLha("t " + quotedPath(path), text), 0) << text;

    // Another program changes the archive between reading and committing: refused, untouched.
    Handle late;
    // `late` reads the archive before `other` commits to it, so its picture of the file is out of
    // date by the time it commits. Committing it would lose the entry "new".
    ASSERT_EQ(unlha_open_write(late, path.c_str(), UNLHA_WRITE_UPDATE), UNLHA_OK);
    ASSERT_EQ(unlha_delete(late, 0), UNLHA_OK);
    Handle other;
    ASSERT_EQ(unlha_open_write(other, path.c_str(), UNLHA_WRITE_UPDATE), UNLHA_OK);
    ASSERT_EQ(unlha_add_bytes(other, "new", "n", 1, 0, 0644, UNLHA_METHOD_LH5, 0), UNLHA_OK);
    ASSERT_EQ(unlha_commit(other), UNLHA_OK);
    const Bytes changed = test::readFile(path);
    EXPECT_EQ(unlha_commit(late), UNLHA_ARCHIVE_BUSY);
    EXPECT_EQ(test::readFile(path), changed);
    // Abandoned changes write nothing; a new archive replaces the old one whole.
    unlha_abandon(late);
    Handle fresh;
    ASSERT_EQ(unlha_open_write(fresh, path.c_str(), UNLHA_WRITE_NEW), UNLHA_OK);
    // UNLHA_WRITE_NEW starts empty even though an archive exists at the path; after the commit the
    // handle shows the entries of the new archive.
    EXPECT_EQ(unlha_entry_count(fresh), 0u);
    ASSERT_EQ(unlha_add_bytes(fresh, "only", "1", 1, 0, 0644, UNLHA_METHOD_LH0, 0), UNLHA_OK);
    ASSERT_EQ(unlha_commit(fresh), UNLHA_OK);
    EXPECT_EQ(unlha_entry_count(fresh), 1u);
    // The archive lies directly in `dir`, so this finds a temporary file left there by any of the
    // commits above, the refused one included.
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_FALSE(isTempName(e.path().filename().string())) << e.path();
}

// The command's progress handler waits for the handle's thread. If handles needed UnLha's lock,
// each thread would wait for the other; the limit of five seconds breaks that and turns it into a
// failed check instead of a hang.
TEST_F(LibraryApi, HandlesDoNotWaitForARunningCommand) {
    const std::string path = writeSample();
    // A command holds UnLha's lock until the handle's work on another thread has finished.
    std::promise<void> handleDone;
    // Shared, because the handler can be called many times and waits on it each time; once the
    // promise is set, those waits return at once.
    auto finished = handleDone.get_future().share();
    struct Wait {
        std::shared_future<void> finished;
        bool timedOut = false;
    } wait{finished};
    UnLhaSetCursorMode(1);
    UnLhaSetProgressHandler(
        [](const UnLhaProgress*, void* user) {
            auto* w = static_cast<Wait*>(user);
            if (w->finished.wait_for(std::chrono::seconds(5)) != std::future_status::ready)
                w->timedOut = true;
            return 1;
        },
        &wait);
    std::thread command([&] {
        std::string text;
        UnLha("t " + quotedPath(path), text);
    });
    // EXPECT and not ASSERT in here: an ASSERT would leave the lambda before the promise is set,
    // and the command would then wait out its limit.
    std::thread other([&] {
        Handle h;
        EXPECT_EQ(unlha_open_path(h, path.c_str()), UNLHA_OK);
        EXPECT_EQ(unlha_test(h, nullptr, 0), UNLHA_OK);
        handleDone.set_value();
    });
    other.join();
    command.join();
    // These settings belong to no handle and would outlast the test. They are undone only after
    // both joins, when no command can still call the handler, and before `wait` goes out of scope.
    UnLhaSetProgressHandler(nullptr, nullptr);
    UnLhaSetCursorMode(0);
    EXPECT_FALSE(wait.timedOut);
}

TEST_F(LibraryApi, UnLhaTellsTheWholeLengthOfItsText) {
    const std::string path = writeSample();
    const std::string command = "l " + quotedPath(path);
    // Filled with 'x' so that the strlen below stops at the right place only if the call wrote its
    // own NUL.
    std::vector<char> large(65536, 'x');
    std::size_t needed = 0;
    EXPECT_EQ(UnLhaEx(command.c_str(), large.data(), large.size(), &needed), 0);
    EXPECT_EQ(std::strlen(large.data()), needed);
    EXPECT_GT(needed, 100u);
    char small[16];
    EXPECT_EQ(UnLha(command.c_str(), small, sizeof small), 0);
    EXPECT_EQ(std::strlen(small), 15u);
    // The length is that of the whole listing, although the call just before had room for only 15
    // bytes and a NUL. The caller can use it to size a second buffer, adding one for the NUL.
    EXPECT_EQ(UnLhaGetOutputLength(), needed);
    // The old form with 65536 still writes nothing, as it always did: its size is 16-bit.
    EXPECT_EQ(UnLha(command.c_str(), large.data(), static_cast<std::int16_t>(0)), 0);
    char text[64];
    std::size_t length = 0;
    EXPECT_EQ(unlha_utf8_to_cp932("〜.txt", text, sizeof text, &length), UNLHA_OK);
    EXPECT_STREQ(text, "\\u{301C}.txt");
    // Two bytes are too few, yet the length needed is still reported: 3 bytes for the character
    // and 4 for ".txt", 7 without the NUL. The escape written above has turned back into its
    // character.
    EXPECT_EQ(unlha_cp932_to_utf8(text, text, 2, &length), UNLHA_LIMIT_EXCEEDED);
    EXPECT_EQ(length, std::string("〜.txt").size());
    EXPECT_EQ(unlha_quote_argument("a b", text, sizeof text, nullptr), UNLHA_OK);
    EXPECT_STREQ(text, "\"a b\"");
    EXPECT_STREQ(unlha_result_text(UNLHA_CRC_ERROR), "CRC error");
    // Compares the number the linked library reports with the constant of the header this test was
    // compiled against, so a mismatch of the two is caught.
    EXPECT_EQ(unlha_version_number(), unsigned{UNLHA_VERSION_NUMBER});
}

}  // namespace
}  // namespace lha
