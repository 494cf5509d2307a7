// "s": the program's name, that it runs (list, extract here, extract into a folder), that it is
// an archive every tool reads, and that "a" and "d" keep its stub.
#include "sfx/sfx_maker.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdio>

#include "archive/add.h"
#include "archive/archive_reader.h"
#include "command/writing_verbs.h"
#include "lha/unlha.h"
#include "sfx/sfx_stub_image.h"
#include "support/hostile_harness.h"
#include "support/write_fixture.h"

namespace {

using namespace lha::test;

TEST(SelfExtractorName, FollowsTheCaseOfTheExtension) {
    const std::pair<const char*, const char*> cases[] = {
        {"DOCS.LZH", "DOCS.EXE"}, {"docs.lzh", "docs.exe"}, {"Docs.Lzh", "Docs.exe"},
        {"a.b.LZH", "a.b.EXE"},   {"notes", "notes.exe"},   {".hidden", ".hidden.exe"},
        {"X.123", "X.exe"},
    };
    for (const auto& [archive, program] : cases)
        EXPECT_EQ(lha::selfExtractorName(archive), program) << archive;
}

class SelfExtractor : public ::testing::Test {
  protected:
    void SetUp() override {
        makeDirs(dir / "src/sub");
        writeFile(dir / "src/readme.txt", text);
        writeFile(dir / "src/sub/data.bin", data);
        makeDirs(dir / "out");
        makeDirs(dir / "again");
        std::string out;
        ASSERT_EQ(unlha("a " + dir / "DOCS.LZH" + " " + dir / "src", &out), 0) << out;
        ASSERT_EQ(unlha("s " + dir / "DOCS.LZH" + " " + dir / "out/ -jw2", &out), 0) << out;
    }
    std::string storedBase() const { return lha::storedPathOf(dir / "src"); }
    TempDir dir;
    std::string text = "hello from the self-extractor\n";
    std::vector<std::uint8_t> data = textBytes(200000, 9);
    std::string program = dir / "out/DOCS.EXE";
};

TEST_F(SelfExtractor, RunsAndExtractsWithTheEngineRules) {
    struct stat st {};
    ASSERT_EQ(::stat(program.c_str(), &st), 0);
    EXPECT_TRUE(st.st_mode & S_IXUSR);

    std::string log;
    EXPECT_EQ(runProgram({program, "--list"}, "", &log), 0) << log;
    EXPECT_NE(log.find("readme.txt"), std::string::npos) << log;

    makeDirs(dir / "here");
    EXPECT_EQ(runProgram({program}, dir / "here", &log), 0) << log;
    EXPECT_EQ(readFile(dir / ("here/" + storedBase() + "/sub/data.bin")), data);

    EXPECT_EQ(runProgram({program, dir / "there"}, "", &log), 0) << log;
    auto readme = readFile(dir / ("there/" + storedBase() + "/readme.txt"));
    EXPECT_EQ(std::string(readme.begin(), readme.end()), text);

    // Existing files are kept (a failure) unless --replace is given.
    writeFile(dir / ("there/" + storedBase() + "/readme.txt"), "changed\n");
    EXPECT_EQ(runProgram({program, dir / "there"}, "", &log), 1) << log;
    readme = readFile(dir / ("there/" + storedBase() + "/readme.txt"));
    EXPECT_EQ(std::string(readme.begin(), readme.end()), "changed\n");
    EXPECT_EQ(runProgram({program, "--replace", dir / "there"}, "", &log), 0) << log;
    readme = readFile(dir / ("there/" + storedBase() + "/readme.txt"));
    EXPECT_EQ(std::string(readme.begin(), readme.end()), text);

    // A copy whose own path has no CP932 form still finds itself.
    std::string renamed = dir / "caf\xC3\xA9.exe";
    writeFile(renamed, readFile(program));
    ASSERT_EQ(::chmod(renamed.c_str(), 0755), 0);
    EXPECT_EQ(runProgram({renamed, "--list"}, "", &log), 0) << log;

    // A damaged copy fails its CRC and says so, instead of writing bad data.
    auto bytes = readFile(program);
    auto reader = lha::ArchiveReader::open(program);
    ASSERT_TRUE(reader.ok());
    const auto& last = reader->entries().back();
    ASSERT_GT(last.packedSize, 100u);
    bytes[last.dataOffset + last.packedSize / 2] ^= 0x55;
    writeFile(dir / "broken.exe", bytes);
    ASSERT_EQ(::chmod((dir / "broken.exe").c_str(), 0755), 0);
    EXPECT_NE(runProgram({dir / "broken.exe", dir / "broken-out"}, "", &log), 0);
}

TEST_F(SelfExtractor, IsAnArchiveForUsAndForThePeers) {
    auto stub = lha::sfxStubImage();
    ASSERT_FALSE(stub.empty());
    auto bytes = readFile(program);
    // The archive sits right behind the ELF header, where every reader's scan finds it.
    auto first = lha::findFirstHeader(bytes);
    ASSERT_TRUE(first.ok());
    EXPECT_EQ(*first, 64u);
    auto decoded = decodeArchive(program);
    EXPECT_EQ(decoded[storedBase() + "/sub/data.bin"], data);

    // bsdtar is not among them: it looks for an archive behind a stub only in files that start
    // with "MZ" (a DOS/Windows program), which a program for this system cannot.
    for (std::string tool : {"lhasa", "7zz"}) {
        SCOPED_TRACE(tool);
        bool ok = false;
        std::string log;
        if (!peerExtract(tool, program, dir / ("peer-" + tool), ok, &log)) {
            std::printf("  (%s not installed: peer check skipped)\n", tool.c_str());
            continue;
        }
        EXPECT_TRUE(ok) << log;
        EXPECT_EQ(readFile(dir / ("peer-" + tool + "/" + storedBase() + "/sub/data.bin")), data)
            << log;
    }
}

TEST_F(SelfExtractor, AddAndDeleteKeepTheStubAndReplaceIsAtomic) {
    auto stub = lha::sfxStubImage();
    writeFile(dir / "extra.txt", "added later\n");
    std::string out;
    ASSERT_EQ(unlha("a " + program + " " + dir / "extra.txt", &out), 0) << out;
    ASSERT_EQ(unlha("d " + program + " / " + storedBase() + "/readme.txt", &out), 0) << out;
    auto bytes = readFile(program);
    ASSERT_GT(bytes.size(), stub.size());
    EXPECT_TRUE(std::equal(stub.begin(), stub.begin() + 16, bytes.begin()))
        << "still an ELF program";
    std::string log;
    EXPECT_EQ(runProgram({program, dir / "after"}, "", &log), 0) << log;
    auto extra = readFile(dir / ("after/" + lha::storedPathOf(dir / "extra.txt")));
    EXPECT_EQ(std::string(extra.begin(), extra.end()), "added later\n");
    EXPECT_FALSE(exists(dir / ("after/" + storedBase() + "/readme.txt")));

    // Making it again replaces the file; from a self-extractor, the stub is not doubled.
    ASSERT_EQ(unlha("s " + program + " " + dir / "again/ -jw2", &out), 0) << out;
    EXPECT_EQ(readFile(dir / "again/DOCS.EXE").size(), bytes.size());
    EXPECT_TRUE(tempFilesIn(dir / "again").empty());
    // An existing program of that name is replaced.
    ASSERT_EQ(unlha("s " + dir / "DOCS.LZH" + " " + dir / "out/ -jw2", &out), 0) << out;
    EXPECT_TRUE(decodeArchive(program).count(storedBase() + "/readme.txt"));
    EXPECT_TRUE(tempFilesIn(dir / "out").empty());
    EXPECT_NE(unlha("s " + dir / "missing.lzh" + " " + dir / "again/ -jw2"), 0);
    EXPECT_NE(unlha("s " + dir / "DOCS.LZH" + " " + dir / "no/such/folder/ -jw2"), 0);
}

// A FIFO or a device where the program would go is left what it is: the program is never
// written into it (a FIFO would block) nor put in its place.
TEST_F(SelfExtractor, AFifoOrDeviceAtTheProgramsNameIsNotReplaced) {
    struct Node {
        const char* what;
        mode_t type;
    };
    for (const Node node : {Node{"fifo", S_IFIFO}, Node{"character device", S_IFCHR}}) {
        SCOPED_TRACE(node.what);
        ASSERT_EQ(::unlink(program.c_str()), 0);
        // A null device of our own (as root): never the system's /dev/null.
        const int made = node.type == S_IFIFO
                             ? ::mkfifo(program.c_str(), 0644)
                             : ::mknod(program.c_str(), S_IFCHR | 0666, makedev(1, 3));
        if (made != 0 && node.type == S_IFCHR) {
            std::printf("  (cannot make a device here: device case skipped)\n");
            continue;
        }
        ASSERT_EQ(made, 0);
        const auto run = runGuarded("s " + dir / "DOCS.LZH" + " " + dir / "out/ -jw2", 20);
        ASSERT_TRUE(run.ended) << "blocked or crashed";
        EXPECT_EQ(run.code, lha::result::kCannotOpen) << run.output;
        EXPECT_NE(run.output.find("not a regular file"), std::string::npos) << run.output;
        struct stat st {};
        ASSERT_EQ(::lstat(program.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & S_IFMT, node.type) << "replaced";
        EXPECT_TRUE(tempFilesIn(dir / "out").empty());
    }
}

}  // namespace
