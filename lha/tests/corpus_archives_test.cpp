// The corpus of archives made by other tools: listing, decoding to the recorded digests, and
// broken or hostile archives failing cleanly without writing outside the destination.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>

#include "archive/archive_reader.h"
#include "archive/entry_data.h"
#include "archive/safe_path.h"
#include "header/entry_path.h"
#include "lha/command_text.h"
#include "lha/unlha.h"
#include "support/archive_builder.h"
#include "support/corpus.h"
#include "support/sha256.h"

namespace lha {
namespace {

namespace fs = std::filesystem;
using test::CorpusArchive;

class HashSink final : public OutputSink {
  public:
    Status write(std::span<const std::uint8_t> data) override {
        sha.update(data);
        return {};
    }
    test::Sha256 sha;
};

// The manifest shows stored bytes with 0xFF folders as '/', backslashes kept, links as
// "name|target" and Amiga comments after a NUL: bring it to our stored-path form.
std::string comparablePath(std::string path) {
    if (auto nul = path.find('\0'); nul != std::string::npos) path.resize(nul);
    if (auto bar = path.find('|'); bar != std::string::npos) path.resize(bar);
    path = normalizeSeparators(path, true);
    while (!path.empty() && path.back() == '/') path.pop_back();
    while (!path.empty() && path.front() == '/') path.erase(0, 1);  // taken relative
    return path;
}

std::string normalizedStored(const Entry& e) {
    // Our stored path is already normalised; apply the same CP932-aware rule for comparison.
    return comparablePath(e.storedPath());
}

// With TZ=UTC a DOS time reads back as the digits it stores, like the manifest prints them.
std::string utcText(std::int64_t t) {
    const std::time_t time = static_cast<std::time_t>(t);
    std::tm tm{};
    gmtime_r(&time, &tm);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &tm);
    return text;
}

class UtcZone {
  public:
    UtcZone() {
        if (const char* tz = std::getenv("TZ")) saved_ = tz;
        had_ = std::getenv("TZ") != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcZone() {
        if (had_) {
            setenv("TZ", saved_.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

  private:
    std::string saved_;
    bool had_ = false;
};

bool outOfScope(const std::string& method) {
    return method == "-lhx-";
}

// LHark's -lh7- archives are marked special: no peer decodes them, so the manifest has no
// digest. These outputs match the stored CRC-16; lh7.lzh holds the GPL-2 text of lh5.lzh.
const std::map<std::string, std::string> kLharkDigests = {
    {"lhasa/lhark04d/lh7.lzh", "8177f97513213526df2cf6184d8ff986c675afb514d4e68a404010521b880643"},
    {"lhasa/lhark04d/lh7_long.lzh",
     "e48f3f7a442fe0364dc5623424e47ad08372c0de9b0a26249d6640a0a8d43cf7"},
};

// MacLHA's wrapped files (digest of the stored bytes) and their data forks: the same GPL-2 text
// and gzip file as in the other archives, and "hello world".
const std::map<std::string, std::string> kMacDataForks = {
    {"08b05120143644fa5c5d0d9824d0408f2ca57aaec364080a4888542e82ed9528",
     "8177f97513213526df2cf6184d8ff986c675afb514d4e68a404010521b880643"},
    {"c3ccce5d607be6bcc09ffe0146069c8d8b4d72bd3d2d9ef788e6d855331b1df9",
     "5c423e9bdf915d23972369959f5a71bfbcc1d32d09fb8d7198755861d289966e"},
    {"0c5c76c4ab0b88815f3b77ac9e8fac869afbcd966fcd5aabe7c89b5cc303c2b0",
     "b94d27b9934d3e08a52e52d7da7dabfac484efe37a5380ee9088f7ace2efcde9"},
};

std::vector<CorpusArchive> corpus(bool huge) {
    std::vector<CorpusArchive> selected;
    const std::string dir = test::corpusDir();
    if (dir.empty()) return selected;
    for (auto& a : test::loadCorpus(dir)) {
        if (a.huge() != huge) continue;
        if (auto lhark = kLharkDigests.find(a.file); lhark != kLharkDigests.end()) {
            EXPECT_EQ(a.expected.rfind("special", 0), 0u) << a.file;
            EXPECT_EQ(a.entries.size(), 1u) << a.file;
            a.expected = "ok";
            for (auto& e : a.entries) e.sha256 = lhark->second;
        }
        selected.push_back(std::move(a));
    }
    return selected;
}

void checkArchive(const std::string& dir, const CorpusArchive& a) {
    SCOPED_TRACE(a.file);
    const UtcZone utc;
    auto reader = ArchiveReader::open(dir + "/" + a.file);
    if (!a.ok()) {
        // Broken archives: an error somewhere (open, walk or data), never a crash.
        if (!reader.ok()) return;
        bool failed = !reader->walkStatus().ok();
        for (const Entry& e : reader->entries()) {
            HashSink sink;
            if (!readEntryData(*reader, e, sink).ok()) failed = true;
        }
        if (a.expected.rfind("error", 0) == 0) {
            EXPECT_TRUE(failed) << a.expected;
        }
        return;
    }
    ASSERT_TRUE(reader.ok()) << a.expected;
    EXPECT_TRUE(reader->walkStatus().ok());
    ASSERT_EQ(reader->entries().size(), a.entries.size());
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        const auto& want = a.entries[i];
        const Entry& got = reader->entries()[i];
        SCOPED_TRACE(want.path);
        EXPECT_EQ(normalizedStored(got), comparablePath(want.path));
        EXPECT_EQ(got.level, want.level);
        EXPECT_EQ(std::string(got.methodId), want.method);
        EXPECT_EQ(got.originalSize, want.originalSize);
        EXPECT_EQ(got.packedSize, want.compressedSize);
        // Zero or invalid DOS times are listed without a date.
        const bool invalidTime = want.mtime.rfind("invalid", 0) == 0;
        EXPECT_EQ(got.hasTime, !invalidTime);
        if (!want.mtime.empty() && !invalidTime) {
            EXPECT_EQ(utcText(got.mtime), want.mtime);
        }
        HashSink sink;
        const Status s = readEntryData(*reader, got, sink);
        if (outOfScope(want.method)) {
            ASSERT_FALSE(s.ok());
            EXPECT_EQ(s.error(), Error::UnsupportedMethod);
        } else if (!want.sha256.empty()) {
            ASSERT_TRUE(s.ok());
            EXPECT_EQ(sink.sha.hexDigest(), want.sha256);
        }
    }
}

TEST(CorpusArchives, ListAndDecodeToRecordedDigests) {
    const std::string dir = test::corpusDir();
    if (dir.empty()) GTEST_SKIP() << test::corpusMissing();
    for (const CorpusArchive& a : corpus(false)) checkArchive(dir, a);
}

TEST(CorpusArchives, ExtractionNeverWritesOutsideTheDestination) {
    const std::string dir = test::corpusDir();
    if (dir.empty()) GTEST_SKIP() << test::corpusMissing();
    for (const CorpusArchive& a : corpus(false)) {
        SCOPED_TRACE(a.file);
        test::TempDir outer;
        const std::string inner = outer / "inner";
        fs::create_directory(inner);
        std::string output;
        const std::int16_t code = UnLha(
            "x -c " + quoteArgument(dir + "/" + a.file) + " " + quoteArgument(inner + "/"), output);
        std::vector<std::string> outside;
        for (const auto& e : fs::directory_iterator(outer.path()))
            if (e.path().filename() != "inner") outside.push_back(e.path().filename().string());
        EXPECT_TRUE(outside.empty());
        if (!a.ok()) {
            if (a.expected.rfind("error", 0) == 0) {
                EXPECT_NE(code, result::kOk) << output;
            }
            continue;
        }
        // Sound archives extract whole; only names that would leave the destination are refused.
        if (code != result::kOk) {
            EXPECT_EQ(code, result::kUnsafeName) << output;
        }
        // Each regular file with a recorded digest, a safe name and no namesake lands intact.
        auto reader = ArchiveReader::open(dir + "/" + a.file);
        ASSERT_TRUE(reader.ok());
        // Names used twice are collisions: skipped here. (A file of a folder's name, OS/2's
        // folder attributes, gives way to the folder, so the folder's contents must be there.)
        std::map<std::string, int> uses;
        for (const Entry& e : reader->entries()) ++uses[e.path];
        std::set<std::string> folders;
        for (const Entry& e : reader->entries())
            for (auto slash = e.path.find('/'); slash != std::string::npos;
                 slash = e.path.find('/', slash + 1))
                folders.insert(e.path.substr(0, slash));
        for (std::size_t i = 0; i < a.entries.size() && i < reader->entries().size(); ++i) {
            const Entry& e = reader->entries()[i];
            if (a.entries[i].sha256.empty() || e.isDirectory || e.isSymlink || uses[e.path] != 1 ||
                folders.count(e.path) || outOfScope(a.entries[i].method))
                continue;
            auto parts = safeComponents(e);
            if (!parts.ok()) continue;
            std::string path = inner;
            for (const auto& p : *parts) path += "/" + p;
            SCOPED_TRACE(path);
            if (!fs::is_regular_file(fs::symlink_status(path))) {
                ADD_FAILURE() << "not extracted: " << output;
                continue;
            }
            test::Sha256 sha;
            sha.update(test::readFile(path));
            // MacLHA's files are MacBinary-wrapped; the manifest has the wrapped bytes' digest.
            const auto unwrapped = kMacDataForks.find(a.entries[i].sha256);
            EXPECT_EQ(sha.hexDigest(), e.osId == 'm' && unwrapped != kMacDataForks.end()
                                           ? unwrapped->second
                                           : a.entries[i].sha256);
        }
    }
}

// Multi-GiB entries: streamed through the decoder with bounded memory.
TEST(SlowCorpusArchives, HugeEntriesDecodeToRecordedDigests) {
    const std::string dir = test::corpusDir();
    if (dir.empty()) GTEST_SKIP() << test::corpusMissing();
    for (const CorpusArchive& a : corpus(true)) checkArchive(dir, a);
}

}  // namespace
}  // namespace lha
