// Hostile data for every decodable method, through the whole extraction: truncated streams,
// wrong CRCs, one method's data labelled as another, sizes that lie, and a tiny stream that
// would expand without end. A failed entry leaves no file (and no temporary file) behind, the
// others still extract, and memory does not follow the declared size.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/entry_data.h"
#include "common/crc16.h"
#include "lha/unlha.h"
#include "support/corpus.h"
#include "support/hostile_harness.h"
#include "support/hostile_specs.h"
#include "support/lh_stream_for_tests.h"

namespace {

using namespace lha::test;
namespace r = lha::result;
using lha::test::storedFile;

// A valid stream of one method: the packed bytes and what they decode to.
struct Stream {
    std::string method;
    Bytes packed;
    Bytes original;
};

// LZSS of -lzs-: per item a flag bit (1: 8-bit literal; 0: 11-bit ring position, 4-bit length-2).
Stream lzsStream() {
    lha::test::TestBitWriter w;
    const Bytes text = someText(600, 3);
    for (auto b : text) {
        w.put(1, 1);
        w.put(b, 8);
    }
    Bytes original = text;
    // Copy the first 17 bytes again: they sit at ring position 2048 - 17.
    w.put(0, 1);
    w.put(2048 - 17, 11);
    w.put(15, 4);
    original.insert(original.end(), text.begin(), text.begin() + 17);
    return {"-lzs-", w.finish(), original};
}

// -lz5-: a flag byte per eight items (1: literal byte; 0: two bytes of position and length-3).
Stream lz5Stream() {
    const Bytes text = someText(600, 4);
    Bytes packed;
    for (std::size_t i = 0; i < text.size(); i += 8) {
        packed.push_back(0xFF);
        packed.insert(packed.end(), text.begin() + static_cast<long>(i),
                      text.begin() + static_cast<long>(std::min(i + 8, text.size())));
    }
    Bytes original = text;
    // Copy the first 18 bytes again: they sit at ring position 4096 - 18 = 0xFEE.
    packed.push_back(0x00);
    packed.push_back(0xEE);
    packed.push_back(0xF0 | 15);
    original.insert(original.end(), text.begin(), text.begin() + 18);
    return {"-lz5-", packed, original};
}

Stream encodedStream(lha::Method method, std::size_t size) {
    const Bytes text = someText(size, 5);
    return {std::string(lha::methodId(method)), encodedWith(text, method), text};
}

// -lh1- has no encoder of ours: take a stream from the corpus when it is there.
constexpr const char* kLh1Archive = "lhasa/lha_amiga_122/lh1.lzh";

std::optional<Stream> lh1Stream() {
    const std::string dir = lha::test::corpusDir();
    if (dir.empty()) return std::nullopt;
    static Bytes bytes;
    bytes = lha::test::readFile(dir + "/" + kLh1Archive);
    if (bytes.empty()) return std::nullopt;
    auto reader = lha::ArchiveReader::fromBytes(bytes);
    if (!reader || reader->entries().empty()) return std::nullopt;
    const lha::Entry& e = reader->entries().front();
    if (e.method != lha::Method::Lh1) return std::nullopt;
    // The original bytes only matter for the CRC; keep the stored one instead.
    const auto packed = reader->packedBytes(e);
    Stream s{"-lh1-", Bytes(packed.begin(), packed.end()), {}};
    s.original.resize(static_cast<std::size_t>(e.originalSize));
    return s;
}

// PMarc streams of the corpus (no encoder of ours writes them), with the bytes our decoder
// gives for them: the corpus tests check those against the stored CRC and the recorded digest.
std::optional<Stream> decodedCorpusStream(const std::string& file) {
    const std::string dir = lha::test::corpusDir();
    if (dir.empty()) return std::nullopt;
    static std::vector<Bytes> kept;
    kept.push_back(lha::test::readFile(dir + "/" + file));
    if (kept.back().empty()) return std::nullopt;
    auto reader = lha::ArchiveReader::fromBytes(kept.back());
    if (!reader || reader->entries().empty()) return std::nullopt;
    const lha::Entry& e = reader->entries().front();
    lha::VectorSink sink;
    if (!lha::readEntryData(*reader, e, sink).ok()) return std::nullopt;
    const auto packed = reader->packedBytes(e);
    return Stream{e.methodId, Bytes(packed.begin(), packed.end()), sink.bytes};
}

std::vector<Stream> streams() {
    std::vector<Stream> all = {
        encodedStream(lha::Method::Lh5, 20000),
        encodedStream(lha::Method::Lh6, 50000),
        encodedStream(lha::Method::Lh7, 90000),
        // Distances below 4 KiB are -lh4- as well.
        {"-lh4-", encodedWith(someText(4000, 6), lha::Method::Lh5), someText(4000, 6)},
        lzsStream(),
        lz5Stream(),
        {"-lh0-", someText(3000, 7), someText(3000, 7)},
        {"-lz4-", someText(300, 8), someText(300, 8)},
        {"-pm0-", someText(300, 9), someText(300, 9)},
    };
    if (auto lh1 = lh1Stream()) all.push_back(*lh1);  // without the corpus, -lh1- is left out
    for (const char* file : {"lhasa/pmarc124/pm1.pma", "lhasa/pmarc2/pm2.pma"})
        if (auto pmarc = decodedCorpusStream(file)) all.push_back(*pmarc);
    return all;
}

struct Variant {
    const char* name;
    // Changes the hostile entry; its result must be one of `results`.
    std::function<void(EntrySpec&, const Stream&)> change;
    std::vector<int> results;
};

std::vector<Variant> variants() {
    const std::vector<int> broken{r::kBrokenArchive};
    const std::vector<int> brokenOrCrc{r::kBrokenArchive, r::kCrcError};
    return {
        {"Intact", [](EntrySpec&, const Stream&) {}, {r::kOk}},
        {"WrongCrc",
         [](EntrySpec& s, const Stream&) {
             s.dataCrc = static_cast<std::uint16_t>(lha::crc16(*s.original) ^ 0x8001);
         },
         {r::kCrcError}},
        {"CutInHalf", [](EntrySpec& s, const Stream&) { s.packed.resize(s.packed.size() / 2); },
         broken},
        // Trailing zero bytes may hold nothing but padding (PMARC2 ends its streams with one),
        // and the decoders read zero bits past the end: drop them and the last byte with data.
        {"LastDataByteMissing",
         [](EntrySpec& s, const Stream&) {
             while (s.packed.size() > 1 && s.packed.back() == 0) s.packed.pop_back();
             s.packed.pop_back();
         },
         brokenOrCrc},
        {"DeclaresMoreThanItHolds",
         [](EntrySpec& s, const Stream&) {
             s.originalSizeField = static_cast<std::uint32_t>(s.original->size() + 5000);
         },
         brokenOrCrc},
        {"DeclaresHalfOfIt",
         [](EntrySpec& s, const Stream&) {
             s.originalSizeField = static_cast<std::uint32_t>(s.original->size() / 2);
         },
         brokenOrCrc},
        {"DeclaresFourGiB", [](EntrySpec& s, const Stream&) { s.originalSizeField = 0xFFFFFFFF; },
         brokenOrCrc},
    };
}

// The other methods' labels for the same bytes: never a silent success.
const char* const kLabels[] = {"-lh1-", "-lh2-", "-lh3-", "-lh4-", "-lh5-", "-lh6-",
                               "-lh7-", "-lzs-", "-lz5-", "-pm1-", "-pm2-"};

EntrySpec hostileEntry(const Stream& stream) {
    EntrySpec s;
    s.level = 2;
    s.method = stream.method;
    s.name = "hostile.bin";
    s.packed = stream.packed;
    s.original = stream.original;
    return s;
}

// The hostile entry sits between two good ones; only its own result and its own file change.
// A header whose sizes disagree (stored data) stops the walk there: nothing after it is seen.
void expectOutcome(const EntrySpec& hostile, const std::vector<int>& results,
                   bool walkGoesOn = true) {
    Scene scene(afterFirst({hostile, storedFile("last.txt", "after\n")}));
    const GuardedRun x = scene.extract();
    ASSERT_TRUE(x.ended) << "killed by signal " << x.signal;
    EXPECT_LT(x.peakRssMb, 400);
    EXPECT_NE(std::find(results.begin(), results.end(), x.code), results.end())
        << "result " << x.code << "\n"
        << x.output;
    const bool written = x.code == r::kOk;
    std::vector<std::string> tree{kFirstName};
    if (written) tree.push_back("hostile.bin");
    if (walkGoesOn) tree.push_back("last.txt");
    EXPECT_EQ(scene.destTree(), tree) << x.output;
    scene.expectNothingOutside();
}

TEST(HostileData, EveryMethodFailsCleanlyOnBrokenStreams) {
    for (const Stream& stream : streams()) {
        for (const Variant& v : variants()) {
            const bool stored =
                stream.method == "-lh0-" || stream.method == "-lz4-" || stream.method == "-pm0-";
            SCOPED_TRACE(stream.method + " " + v.name);
            EntrySpec s = hostileEntry(stream);
            v.change(s, stream);
            if (stream.method == "-lh1-") {
                // The corpus stream's CRC is the stored one; its original bytes are unknown here.
                const auto reader = lha::ArchiveReader::fromBytes(
                    lha::test::readFile(lha::test::corpusDir() + "/" + kLh1Archive));
                if (!s.dataCrc)
                    s.dataCrc = reader->entries().front().crc;
                else
                    s.dataCrc = static_cast<std::uint16_t>(reader->entries().front().crc ^ 0x8001);
            }
            // For stored data a size that lies is a broken header, not a CRC error.
            std::vector<int> results = v.results;
            const bool sizesLie =
                stored && std::string(v.name) != "Intact" && std::string(v.name) != "WrongCrc";
            if (sizesLie) results = {r::kBrokenArchive};
            expectOutcome(s, results, !sizesLie);
        }
    }
}

TEST(HostileData, DataLabelledAsAnotherMethodNeverSucceeds) {
    for (const Stream& stream : streams()) {
        if (stream.method == "-lh1-") continue;  // its original bytes are not known here
        for (const char* label : kLabels) {
            if (stream.method == label) continue;
            // -lh4-/-lh5- and -lh6-/-lh7- share their table layout: a stream of the smaller
            // window is a valid stream of the larger one.
            const std::string m = stream.method, l = label;
            const auto group = [](const std::string& id) {
                return id == "-lh4-" || id == "-lh5-" ? 1 : id == "-lh6-" || id == "-lh7-" ? 2 : 0;
            };
            if (group(m) != 0 && group(m) == group(l) && l > m) continue;
            SCOPED_TRACE(stream.method + " labelled " + label);
            EntrySpec s = hostileEntry(stream);
            s.method = label;
            expectOutcome(s, {r::kBrokenArchive, r::kCrcError});
        }
    }
}

// A block whose three tables are single-code shortcuts codes every match in zero bits: seven
// bytes give 65535 matches of 256 bytes. Repeated, a few hundred bytes claim gigabytes; the
// output must stop at the declared size with memory flat, and the CRC decides.
TEST(HostileData, ZeroBitMatchesStopAtTheDeclaredSize) {
    constexpr std::uint32_t kDeclared = 256u << 20;
    lha::test::TestBitWriter w;
    for (int block = 0; block < 40; ++block) {  // 40 blocks could give 671 MB
        w.put(65535, 16);
        w.put(0, 5);
        w.put(0, 5);  // pre-table: one symbol
        w.put(0, 9);
        w.put(509, 9);  // C table: only the 256-byte match
        w.put(0, 4);
        w.put(0, 4);  // P table: only distance 1
    }
    // Distance 1 from the start reads the window's pre-fill of spaces.
    std::uint16_t crc = 0;
    const Bytes spaces(1u << 20, ' ');
    for (std::uint32_t done = 0; done < kDeclared; done += 1u << 20) crc = lha::crc16(spaces, crc);

    EntrySpec s;
    s.method = "-lh5-";
    s.name = "bomb.txt";
    s.packed = w.finish();
    s.originalSizeField = kDeclared;
    s.dataCrc = crc;
    Scene scene(archiveOf(s));
    const long limitMb = baselinePeakRssMb() + 128;  // 256 MB declared
    const GuardedRun t = scene.run("t");
    ASSERT_TRUE(t.ended) << "killed by signal " << t.signal;
    EXPECT_EQ(t.code, r::kOk) << t.output;
    EXPECT_LT(t.peakRssMb, limitMb) << "memory followed the declared size";

    // The same stream declared short of what it codes: the match past the end is refused.
    s.originalSizeField = 1000;
    Scene shorter(archiveOf(s));
    const GuardedRun x = shorter.extract();
    EXPECT_EQ(x.code, r::kBrokenArchive) << x.output;
    EXPECT_TRUE(shorter.destTree().empty());
    shorter.expectNothingOutside();
}

}  // namespace
