// -lh2- and -lh3-: no archive of the corpus holds them, so the Java LHA library (Debian's
// libjlha-java, the one available writer) makes them here, from inputs that reach the corners of
// both methods: a lone position leaf used many times, single-symbol tables, escaped lengths,
// tree rebuilds and many blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/entry_data.h"
#include "codec/decoder.h"
#include "support/archive_builder.h"
#include "support/peer_tools.h"

namespace lha {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::EntrySpec;

constexpr const char* kJar = "/usr/share/java/jlha.jar";

// Prose-like text: a skewed vocabulary of made-up words, punctuation and line breaks.
Bytes text(std::size_t size, std::uint32_t seed) {
    std::minstd_rand rng(seed);
    static const char* const kSyllables[] = {"ka", "to", "re",  "an",  "mi",  "su", "lo",
                                             "ne", "ar", "est", "ing", "ion", "th", "ou"};
    std::vector<std::string> words(3000);
    for (auto& w : words)
        for (unsigned n = 1 + rng() % 4; n > 0; --n) w += kSyllables[rng() % 14];
    Bytes out;
    std::size_t column = 0;
    while (out.size() < size) {
        // Squaring a uniform index favours the first words, roughly like real text.
        const double u = static_cast<double>(rng() % 10000) / 10000.0;
        std::string w = words[static_cast<std::size_t>(u * u * 3000.0)];
        if (rng() % 9 == 0) w += rng() % 2 ? "," : ".";
        out.insert(out.end(), w.begin(), w.end());
        column += w.size() + 1;
        out.push_back(column > 70 ? '\n' : ' ');
        if (column > 70) column = 0;
    }
    out.resize(size);
    return out;
}

Bytes randomBytes(std::size_t size, std::uint32_t seed) {
    std::minstd_rand rng(seed);
    Bytes out(size);
    for (auto& b : out) b = static_cast<std::uint8_t>(rng() >> 8);
    return out;
}

// The cases: repetitive, every byte value, long zero runs, repeats within the first 64 bytes
// (matches that the lone root leaf of the -lh2- position tree codes), text, mixed data with
// several rebuilds and many blocks, a long text, and a binary (the library's own jar).
std::map<std::string, Bytes> inputs() {
    std::map<std::string, Bytes> in;
    in["rep300"] = Bytes(300, 'x');
    Bytes all;
    for (int k = 0; k < 4; ++k)
        for (int v = 0; v < 256; ++v) all.push_back(static_cast<std::uint8_t>(v));
    in["allbytes"] = all;
    in["zeros70k"] = Bytes(70000, 0);
    Bytes early;
    for (int k = 0; k < 12; ++k)
        for (char c : std::string("abcab")) early.push_back(static_cast<std::uint8_t>(c));
    const Bytes tail = text(479, 3);
    early.insert(early.end(), tail.begin(), tail.end());
    in["early2"] = early;
    in["text"] = text(42155, 1);
    Bytes mixed;
    for (std::uint32_t part = 0; mixed.size() < 402039; ++part) {
        Bytes piece = part % 3 == 0   ? text(30000, part)
                      : part % 3 == 1 ? randomBytes(9000, part)
                                      : Bytes(2000 + part * 300, static_cast<std::uint8_t>(part));
        mixed.insert(mixed.end(), piece.begin(), piece.end());
    }
    mixed.resize(402039);
    in["mixed"] = mixed;
    in["long"] = text(1241659, 2);
    in["jar"] = test::readFile(kJar);
    return in;
}

// An -lh2- stream whose CRC fits only the other reading of the lone first position leaf (as an
// archive of a writer that does not count it would have) is read that way. The other reading of
// a whole member soon fails; a prefix of it decodes, to other bytes.
Bytes packedBytes(const ArchiveReader& reader, const Entry& e) {
    const auto input = reader.packedData(e);
    Bytes bytes;
    for (auto piece = input->next(); !piece.empty(); piece = input->next())
        bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
}

Status decodeOther(const Bytes& packed, std::uint64_t size, OutputSink& sink,
                   bool* differ = nullptr) {
    MemoryInput input(packed);
    return decodeLh2(input, size, sink, Lh2Reading::Uncounted, differ);
}

void checkOtherReading(const ArchiveReader& reader, const Entry& e, const Bytes& usual,
                       int& found) {
    const Bytes packed = packedBytes(reader, e);
    bool differ = false;
    VectorSink none;
    ASSERT_TRUE(decodeOther(packed, e.originalSize, none, &differ).ok());
    EXPECT_TRUE(none.bytes.empty());
    if (!differ) return;
    for (std::uint64_t size = std::min<std::uint64_t>(e.originalSize, 4096); size > 64; size -= 7) {
        VectorSink other;
        if (!decodeOther(packed, size, other).ok() ||
            std::equal(other.bytes.begin(), other.bytes.end(), usual.begin()))
            continue;
        ++found;
        EntrySpec member;
        member.method = "-lh2-";
        member.name = "other";
        member.packed = packed;
        member.original = other.bytes;
        const Bytes archive = test::ArchiveBuilder().add(member).build();
        auto rewrapped = ArchiveReader::fromBytes(archive);
        ASSERT_TRUE(rewrapped.ok());
        VectorSink sink;
        ASSERT_TRUE(readEntryData(*rewrapped, rewrapped->entries().front(), sink).ok());
        EXPECT_TRUE(sink.bytes == other.bytes);
        return;
    }
}

TEST(Lh23Interop, JavaLibraryArchivesDecodeToTheirInputs) {
    if (!test::onPath("javac") || !test::onPath("java"))
        GTEST_SKIP() << "javac/java not installed (Debian default-jdk-headless)";
    if (!fs::exists(kJar)) GTEST_SKIP() << kJar << " not installed (Debian libjlha-java)";
    test::TempDir dir;
    const fs::path source = fs::path(__FILE__).parent_path() / "jlha" / "WriteArchive.java";
    ASSERT_EQ(test::runTool({"javac", "-cp", kJar, "-d", dir.path(), source.string()}, dir.path()),
              0);
    const auto files = inputs();
    std::vector<std::string> names;
    for (const auto& [name, bytes] : files) {
        test::writeFile(dir / name, bytes);
        names.push_back(name);
    }
    int otherReadings = 0;
    for (const std::string method : {"-lh2-", "-lh3-"}) {
        SCOPED_TRACE(method);
        const std::string archive = dir / ("a" + method + ".lzh");
        std::vector<std::string> args{"java",         "-cp",  std::string(kJar) + ":" + dir.path(),
                                      "WriteArchive", method, archive};
        args.insert(args.end(), names.begin(), names.end());
        ASSERT_EQ(test::runTool(args, dir.path()), 0);
        auto reader = ArchiveReader::open(archive);
        ASSERT_TRUE(reader.ok());
        ASSERT_EQ(reader->entries().size(), files.size());
        for (const Entry& e : reader->entries()) {
            SCOPED_TRACE(e.path);
            // The library stores what does not shrink; everything here does.
            EXPECT_EQ(std::string(e.methodId), method);
            VectorSink sink;
            const Status st = readEntryData(*reader, e, sink);
            ASSERT_TRUE(st.ok()) << static_cast<int>(st.error());
            EXPECT_TRUE(sink.bytes == files.at(e.path));
            if (method == "-lh2-") checkOtherReading(*reader, e, sink.bytes, otherReadings);
        }
    }
    // Streams with a match in their first 64 bytes read differently the other way.
    EXPECT_GE(otherReadings, 1);
}

}  // namespace
}  // namespace lha
