// Archives written by jlha (every method and header level it offers) extract byte for byte
// with unlha, and the same bytes come out of lhasa and bsdtar. Skipped when the tools are absent.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "archive/archive_reader.h"
#include "lha/command_text.h"
#include "lha/unlha.h"
#include "support/archive_builder.h"
#include "support/peer_tools.h"

namespace lha {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

// The test files: empty, one byte, repetitive, random, a few MB of mixed data, one in a folder.
std::map<std::string, Bytes> makeFiles(const std::string& dir) {
    std::map<std::string, Bytes> files;
    // The seed is fixed and the output of mt19937 is set by the C++ standard, so each run builds
    // the same bytes and a failure can be repeated.
    std::mt19937 random(12345);
    files["empty"] = {};
    files["one"] = {'A'};
    Bytes text;
    // The sentence is 55 bytes, so the loop below stops after 3637 copies, at 200035 bytes.
    const std::string words = "the quick brown fox jumps over the lazy dog 0123456789\n";
    while (text.size() < 200000) text.insert(text.end(), words.begin(), words.end());
    files["repetitive.txt"] = text;
    Bytes noise(150000);
    for (auto& b : noise) b = static_cast<std::uint8_t>(random());
    files["random.bin"] = noise;
    Bytes mixed;
    // The limit is 3145728 bytes. A round adds random bytes or a copy of earlier ones, and the
    // last round may run past the limit.
    while (mixed.size() < 3u << 20) {
        const std::size_t run = random() % 2000u;
        if (random() % 2) {
            for (std::size_t i = 0; i < run; ++i)
                mixed.push_back(static_cast<std::uint8_t>(random()));
        } else {
            // The copy starts 1 to 5000 bytes before the end. Without the size check the unsigned
            // subtraction could wrap while the buffer is still short.
            const auto from = mixed.size() > 5000 ? mixed.size() - random() % 5000 - 1 : 0;
            // The size is read again at each step, so the copy may run into bytes it has just
            // added: from 3 bytes back with a run of 10, the last three bytes repeat. An empty
            // buffer copies nothing.
            for (std::size_t i = 0; i < run && from + i < mixed.size(); ++i)
                mixed.push_back(mixed[from + i]);
            // Makes this branch grow the buffer even when the run is 0 or there was nothing to
            // copy.
            mixed.insert(mixed.end(), words.begin(), words.end());
        }
    }
    files["sub/mixed.bin"] = mixed;
    fs::create_directory(dir + "/sub");
    for (const auto& [name, bytes] : files) test::writeFile(dir + "/" + name, bytes);
    return files;
}

// Looks only for the expected files and ignores others in the folder. A missing file ends this
// function but not the calling test, which goes on to the next tool.
void expectSameFiles(const std::map<std::string, Bytes>& files, const std::string& dir,
                     const char* tool) {
    SCOPED_TRACE(tool);
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        const std::string path = dir + "/" + name;
        ASSERT_TRUE(fs::exists(path));
        EXPECT_TRUE(test::readFile(path) == bytes);
    }
}

TEST(InteropPeers, JlhaArchivesExtractIdenticallyEverywhere) {
    if (!test::onPath("jlha")) GTEST_SKIP() << "jlha (jlha-utils) not installed";
    test::TempDir work;
    const std::string source = work / "source";
    fs::create_directory(source);
    const auto files = makeFiles(source);
    std::vector<std::string> names;
    // The keys are paths relative to the source folder, so "sub/mixed.bin" can be compared under
    // each output folder unchanged.
    for (const auto& [name, bytes] : files) names.push_back(name);

    struct Variant {
        std::string options;  // jlha: header level digit, then o + method (z: store)
        std::string method;   // the method the big file must have been written with
        int level;
    };
    std::vector<Variant> variants;
    // Three levels with four methods give 12 variants; level 1 with '5' becomes "c1o5" and must
    // yield "-lh5-".
    for (int level : {0, 1, 2}) {
        variants.push_back({"c" + std::to_string(level) + "z", "-lh0-", level});
        for (char m : {'5', '6', '7'})
            variants.push_back(
                {"c" + std::to_string(level) + "o" + m, std::string("-lh") + m + "-", level});
    }
    // Archive and output names contain the options, which keeps one variant's files from passing
    // for another's.
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.options);
        const std::string archive = work / ("a" + v.options + ".lzh");
        std::vector<std::string> args = {"jlha", v.options, archive};
        args.insert(args.end(), names.begin(), names.end());
        ASSERT_EQ(test::runTool(args, source), 0);

        // The archive holds what the variant claims.
        auto reader = ArchiveReader::open(archive);
        ASSERT_TRUE(reader.ok());
        // One entry per file: the folder "sub" must not get an entry of its own.
        ASSERT_EQ(reader->entries().size(), files.size());
        for (const Entry& e : reader->entries()) {
            EXPECT_EQ(e.level, v.level);
            // Only this file is sure to shrink. An archiver may store empty or random data
            // uncompressed, whatever method was asked for.
            if (e.path == "repetitive.txt") {
                EXPECT_EQ(std::string(e.methodId), v.method);
            }
        }

        const std::string ours = work / ("ours" + v.options);
        std::string output;
        // The output folder is not created first, unlike those for the other tools, so this also
        // needs UnLha to create it.
        ASSERT_EQ(UnLha("x " + quoteArgument(archive) + " " + quoteArgument(ours + "/"), output),
                  result::kOk)
            << output;
        expectSameFiles(files, ours, "unlha");

        // Each peer is optional: without it only its own comparison is left out.
        if (test::onPath("lhasa")) {
            const std::string theirs = work / ("lhasa" + v.options);
            fs::create_directory(theirs);
            EXPECT_EQ(test::runTool({"lhasa", "xq", archive}, theirs), 0);
            expectSameFiles(files, theirs, "lhasa");
        }
        if (test::onPath("bsdtar")) {
            const std::string theirs = work / ("bsdtar" + v.options);
            fs::create_directory(theirs);
            EXPECT_EQ(test::runTool({"bsdtar", "-xf", archive}, theirs), 0);
            expectSameFiles(files, theirs, "bsdtar");
        }
    }
}

}  // namespace
}  // namespace lha
