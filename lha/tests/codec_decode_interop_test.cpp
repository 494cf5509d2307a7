// Decoders on real streams: archives that jlha writes, and every decodable entry of the shared
// corpus (streams from historic tools: -lh1- with tree rebuilds, -lzs-, -lz5-, -lh4-, ...).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "common/crc16.h"
#include "support/corpus.h"
#include "support/files.h"
#include "support/peer_tools.h"
#include "support/raw_archive_for_tests.h"

namespace lha {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Files of distinct sizes (the walker pairs entries with files by size): one byte, a run that
// ends in a maximal match, zeros, random bytes, word-salad text and structured binary.
std::map<std::uint64_t, Bytes> makeInputs() {
    std::minstd_rand rng(7);
    std::map<std::uint64_t, Bytes> files;
    files[1] = Bytes{'A'};
    files[300] = Bytes(300, 'x');
    files[70000] = Bytes(70000, 0);
    Bytes random(200'001);
    for (auto& b : random) b = static_cast<std::uint8_t>(rng() >> 7);
    files[random.size()] = random;
    static const char* const kWords[] = {"the ", "archive ", "window ",  "of ",    "a ",
                                         "\n",   "decoder ", "huffman ", "table ", "and "};
    Bytes text;
    while (text.size() < 1'500'000) {
        const std::string w = kWords[rng() % 10];
        text.insert(text.end(), w.begin(), w.end());
    }
    files[text.size()] = text;
    Bytes binary;
    for (std::uint32_t i = 0; binary.size() < 2'600'000; ++i) {
        const std::uint32_t v = (i % 97 == 0) ? static_cast<std::uint32_t>(rng()) : i * 4;
        for (int k = 0; k < 4; ++k) binary.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        if (rng() % 5 == 0) binary.push_back(static_cast<std::uint8_t>(rng()));
    }
    files[binary.size()] = binary;
    return files;
}

TEST(DecodeInterop, JlhaArchivesDecodeToTheOriginalFiles) {
    if (!test::onPath("jlha")) GTEST_SKIP() << "jlha (Debian jlha-utils) is not installed";
    test::TempDir dir;
    const auto files = makeInputs();
    std::vector<std::string> names;
    for (const auto& [size, bytes] : files) {
        names.push_back("f" + std::to_string(size));
        test::writeFile(dir / names.back(), bytes);
    }
    // One archive per method, each at another header level.
    for (const auto& [method, level] : {std::pair{"5", "0"}, {"6", "1"}, {"7", "2"}}) {
        const std::string archive = std::string("a") + method + ".lzh";
        std::vector<std::string> args{"jlha", std::string("a") + level + "o" + method, archive};
        args.insert(args.end(), names.begin(), names.end());
        SCOPED_TRACE(archive);
        ASSERT_EQ(test::runTool(args, dir.path()), 0);
        const Bytes bytes = test::readFile(dir / archive);
        bool complete = false;
        const auto entries = test::walkRawArchive(bytes, &complete);
        ASSERT_TRUE(complete);
        ASSERT_EQ(entries.size(), files.size());
        int compressed = 0;
        for (const auto& e : entries) {
            SCOPED_TRACE(e.method + " " + std::to_string(e.originalSize));
            const auto it = files.find(e.originalSize);
            ASSERT_NE(it, files.end());
            VectorSink sink;
            Status st = decode(methodFromId(e.method), e.packed, e.originalSize, sink);
            ASSERT_TRUE(st.ok()) << static_cast<int>(st.error());
            EXPECT_TRUE(sink.bytes == it->second);
            compressed += e.method != "-lh0-";
        }
        EXPECT_GE(compressed, 4);
    }
}

// Every corpus entry that the oracles decoded (a sha256 is recorded) and whose method we
// decode must come out with its size and stored CRC-16. Entries of several GiB are left to
// the slow suite.
TEST(DecodeCorpus, EveryDecodableEntryMatchesItsCrc) {
    const fs::path root = test::corpusDir();
    if (root.empty()) GTEST_SKIP() << test::corpusMissing();
    std::ifstream manifest(root / "MANIFEST.tsv");
    std::map<std::string, int> decodedPerMethod;
    int unreadable = 0;
    std::string line;
    std::getline(manifest, line);
    std::string currentArchive;
    Bytes archiveBytes;
    std::vector<test::RawEntry> entries;
    while (std::getline(manifest, line)) {
        std::vector<std::string> f;
        std::stringstream ss(line);
        for (std::string field; std::getline(ss, field, '\t');) f.push_back(field);
        if (f.size() < 9 || f[8].empty()) continue;
        const Method method = methodFromId(f[4]);
        const std::uint64_t size = std::stoull(f[5]);
        if (!isDecodable(method) || method == Method::Lhd || size > (256u << 20)) continue;
        if (f[0] != currentArchive) {
            currentArchive = f[0];
            archiveBytes = test::readFile(root / currentArchive);
            entries = test::walkRawArchive(archiveBytes);
        }
        const auto index = std::stoul(f[1]);
        if (index >= entries.size() || entries[index].method != f[4] ||
            entries[index].originalSize != size) {
            ++unreadable;  // a header form the test walker does not know; the reader's tests cover
                           // it
            continue;
        }
        SCOPED_TRACE(f[0] + " #" + f[1] + " " + f[4]);
        VectorSink sink;
        Status st = decode(method, entries[index].packed, size, sink);
        ASSERT_TRUE(st.ok()) << static_cast<int>(st.error());
        EXPECT_EQ(sink.bytes.size(), size);
        EXPECT_EQ(crc16(sink.bytes), std::stoul(f[7], nullptr, 16));
        ++decodedPerMethod[f[4]];
    }
    for (const char* m :
         {"-lh1-", "-lh4-", "-lh5-", "-lh6-", "-lh7-", "-lzs-", "-lz5-", "-lz4-", "-lh0-"})
        EXPECT_GT(decodedPerMethod[m], 0) << m;
    std::string summary;
    for (const auto& [m, n] : decodedPerMethod) summary += m + "=" + std::to_string(n) + " ";
    RecordProperty("decoded", summary);
    std::printf("decoded %s; %d entries in header forms the test walker skips\n", summary.c_str(),
                unreadable);
}

}  // namespace
}  // namespace lha
