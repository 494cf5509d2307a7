// Which archive a self-extractor holds. Behind a program the archive is the last one in the file:
// an archive inside the program (Amiga LhA keeps one there) never stands in for a damaged or cut
// payload, and "a", "d" and "s" refuse a file whose payload is damaged. A program followed only
// by an end marker where it keeps its archive is an archive of no entry.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "archive/archive_reader.h"
#include "lha/unlha.h"
#include "support/archive_builder.h"
#include "support/corpus.h"
#include "support/files.h"
#include "support/hostile_specs.h"

namespace {

using namespace lha::test;
namespace r = lha::result;

int run(const std::string& command, std::string* output = nullptr) {
    std::string text;
    const int code = UnLha(command, text);
    if (output) *output = text;
    return code;
}

std::string quoted(const std::string& path) {
    return "\"" + path + "\"";
}

// The self-extractors of the corpus and the offset where ARCHIVES.tsv says their archive starts.
std::vector<std::pair<std::string, std::uint64_t>> corpusSelfExtractors(const std::string& dir) {
    std::vector<std::pair<std::string, std::uint64_t>> out;
    std::ifstream in(dir + "/ARCHIVES.tsv");
    const std::string start = "archive data starts at byte ";
    auto isProgram = [](const std::string& file) {
        for (const char* ext : {".exe", ".com", ".run", ".tos", ".x"}) {
            const std::string e = ext;
            if (file.size() > e.size() && file.compare(file.size() - e.size(), e.size(), e) == 0)
                return true;
        }
        return false;
    };
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        for (std::string col; std::getline(ss, col, '\t');) cols.push_back(col);
        if (cols.size() <= 11 || !isProgram(cols[0])) continue;
        const auto at = cols[11].find(start);
        if (at != std::string::npos)
            out.emplace_back(cols[0], std::stoull(cols[11].substr(at + start.size())));
    }
    return out;
}

// Every corpus self-extractor: the archive read is the one the corpus names (for Amiga LhA's,
// the payload behind the program's own small archive), with the manifest's entries; cut short
// or with bytes inserted in its payload, it is an error (never the program's archive instead),
// and "a", "d" and "s" leave a cut one as it was.
TEST(SelfExtractorPayload, EveryCorpusSelfExtractorIsItsLastArchive) {
    const std::string dir = corpusDir();
    if (dir.empty()) GTEST_SKIP() << corpusMissing();
    std::map<std::string, CorpusArchive> manifest;
    for (auto& a : loadCorpus(dir)) manifest[a.file] = a;
    const auto programs = corpusSelfExtractors(dir);
    ASSERT_GE(programs.size(), 15u);
    TempDir scratch;
    for (const auto& [file, offset] : programs) {
        SCOPED_TRACE(file);
        const Bytes whole = readFile(dir + "/" + file);
        auto reader = lha::ArchiveReader::fromBytes(whole);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->firstHeaderOffset(), offset);
        ASSERT_EQ(reader->entries().size(), manifest[file].entries.size());
        for (std::size_t i = 0; i < reader->entries().size(); ++i)
            EXPECT_EQ(reader->entries()[i].originalSize, manifest[file].entries[i].originalSize);

        const std::size_t firstDataEnd = static_cast<std::size_t>(reader->entries()[0].dataOffset +
                                                                  reader->entries()[0].packedSize);
        Bytes inserted = whole;
        inserted.insert(inserted.begin() + static_cast<long>(firstDataEnd) - 40, 4, 0x55);
        // Cut inside the last entry's data (some programs follow their archive).
        const Bytes cut(whole.begin(),
                        whole.begin() + static_cast<long>(reader->entriesEnd()) - 50);
        for (const auto& [what, bytes] :
             std::vector<std::pair<std::string, Bytes>>{{"cut", cut}, {"inserted", inserted}}) {
            SCOPED_TRACE(what);
            const std::string path = scratch / "damaged.exe";
            writeFile(path, bytes);
            std::string output;
            EXPECT_NE(run("t " + quoted(path), &output), r::kOk) << output;
            const int list = run("l " + quoted(path), &output);
            EXPECT_TRUE(list == r::kOk || list == r::kBrokenArchive) << output;
            EXPECT_NE(output.find(reader->entries()[0].path), std::string::npos) << output;
            writeFile(scratch / "new.txt", toBytes("new\n"));
            if (list != r::kOk) {
                EXPECT_EQ(run("a " + quoted(path) + " " + quoted(scratch / "new.txt")),
                          r::kBrokenArchive);
                EXPECT_EQ(run("d " + quoted(path) + " -#1"), r::kBrokenArchive);
                EXPECT_EQ(run("s " + quoted(path) + " " + quoted(scratch.path() + "/")),
                          r::kBrokenArchive);
                EXPECT_EQ(readFile(path), bytes);
            }
        }
    }
}

// A program with an archive of its own, then the payload: an Amiga program's first bytes, the
// program's archive, padding, the payload of two entries.
Bytes programWithOwnArchive(const Bytes& payload) {
    Bytes program = {0x00, 0x00, 0x03, 0xF3, 0, 0, 0, 0};
    const Bytes own = ArchiveBuilder().add(storedFile("usage.txt", "how to use\n", 0)).build();
    program.insert(program.end(), own.begin(), own.end());
    program.insert(program.end(), 6, 0x4E);
    program.insert(program.end(), payload.begin(), payload.end());
    return program;
}

TEST(SelfExtractorPayload, ADamagedPayloadIsNeverReplacedByTheProgramsOwnArchive) {
    const Bytes payload = ArchiveBuilder()
                              .add(compressedFile("one.txt", someText(3000)))
                              .add(compressedFile("two.txt", someText(5000, 2)))
                              .build();
    const Bytes intact = programWithOwnArchive(payload);
    Bytes damaged = intact;
    damaged[damaged.size() - 200] ^= 0xFF;  // inside two.txt's data
    const Bytes cut(intact.begin(), intact.end() - 100);
    struct Case {
        const char* name;
        Bytes bytes;
        int test;  // "t"
    };
    TempDir scratch;
    writeFile(scratch / "new.txt", toBytes("new\n"));
    for (const Case& c : {Case{"intact", intact, r::kOk}, Case{"damaged", damaged, r::kCrcError},
                          Case{"cut", cut, r::kBrokenArchive}}) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch / "program.run";
        writeFile(path, c.bytes);
        std::string output;
        EXPECT_EQ(run("t " + quoted(path), &output), c.test) << output;
        EXPECT_NE(output.find("one.txt: OK"), std::string::npos) << output;
        EXPECT_EQ(output.find("usage.txt"), std::string::npos) << output;
        if (c.test == r::kBrokenArchive) {
            EXPECT_EQ(run("a " + quoted(path) + " " + quoted(scratch / "new.txt")),
                      r::kBrokenArchive);
            EXPECT_EQ(run("d " + quoted(path) + " one.txt"), r::kBrokenArchive);
            EXPECT_EQ(readFile(path), c.bytes);
        } else {
            // Whole but with a damaged entry: "a" keeps every entry of the payload as it is.
            ASSERT_EQ(run("a " + quoted(path) + " " + quoted(scratch / "new.txt")), r::kOk);
            EXPECT_EQ(run("l " + quoted(path), &output), r::kOk);
            for (const char* name : {"one.txt", "two.txt", "new.txt"})
                EXPECT_NE(output.find(name), std::string::npos) << output;
        }
    }
}

// Deleting the last entry: a program that says where its archive goes (MS-DOS, Windows, ours)
// is left followed by an end marker and lists as an archive of no entry, which takes entries
// again; one that does not say so is not emptied, since no reader could tell its end marker
// from the program's bytes.
TEST(SelfExtractorPayload, DeletingTheLastEntryLeavesAnEmptyArchiveOrNothingChanged) {
    const std::string dir = corpusDir();
    if (dir.empty()) GTEST_SKIP() << corpusMissing();
    TempDir scratch;
    writeFile(scratch / "new.txt", toBytes("new\n"));
    struct Case {
        const char* file;
        bool empties;
    };
    for (const Case& c :
         {Case{"lhasa/lha213/sfx.exe", true}, Case{"lhasa/lhmelt_16536/sfx_winsfx32_213.exe", true},
          Case{"lhasa/lha_amiga_122/sfx.run", false}}) {
        SCOPED_TRACE(c.file);
        const std::string path = scratch / "program";
        const Bytes before = readFile(dir + "/" + c.file);
        writeFile(path, before);
        std::string output;
        const int deleted = run("d " + quoted(path) + " -#1", &output);
        if (!c.empties) {
            EXPECT_EQ(deleted, r::kBadCommand) << output;
            EXPECT_EQ(readFile(path), before);
            continue;
        }
        ASSERT_EQ(deleted, r::kOk) << output;
        EXPECT_EQ(run("l " + quoted(path), &output), r::kOk) << output;
        EXPECT_NE(output.find(" 0 files "), std::string::npos) << output;
        ASSERT_EQ(run("a " + quoted(path) + " " + quoted(scratch / "new.txt"), &output), r::kOk)
            << output;
        EXPECT_EQ(run("t " + quoted(path), &output), r::kOk) << output;
        EXPECT_NE(output.find("new.txt: OK"), std::string::npos) << output;
    }
}

// Our own self-extractor of an archive of no entry, and ours emptied by "d": both list as no
// entry, and their program lists them (it read neither before).
TEST(SelfExtractorPayload, OurSelfExtractorOfNoEntryReadsAsEmpty) {
    TempDir scratch;
    writeFile(scratch / "empty.lzh", Bytes{0});
    writeFile(scratch / "one.lzh", ArchiveBuilder().add(storedFile("a.txt", "a\n")).build());
    std::string output;
    ASSERT_EQ(
        run("s " + quoted(scratch / "empty.lzh") + " " + quoted(scratch.path() + "/"), &output),
        r::kOk)
        << output;
    ASSERT_EQ(run("s " + quoted(scratch / "one.lzh") + " " + quoted(scratch.path() + "/"), &output),
              r::kOk)
        << output;
    ASSERT_EQ(run("d " + quoted(scratch / "one.exe") + " a.txt", &output), r::kOk) << output;
    for (const char* program : {"empty.exe", "one.exe"}) {
        SCOPED_TRACE(program);
        EXPECT_EQ(run("l " + quoted(scratch / program), &output), r::kOk) << output;
        EXPECT_NE(output.find(" 0 files "), std::string::npos) << output;
        // The program reads itself alike.
        const std::string path = scratch / program;
        char* argv[] = {const_cast<char*>(path.c_str()), const_cast<char*>("--list"), nullptr};
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, path.c_str(), &quiet, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&quiet);
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
}

}  // namespace
