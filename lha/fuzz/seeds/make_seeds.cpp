// Writes the seed corpora of the fuzz targets (lha/fuzz/corpus/<target>/) from our own encoder
// and the tests' archive builder, so no seed comes from another tool.
// Usage: lha_fuzz_seeds CORPUS_FOLDER
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "codec/encoder.h"
#include "support/archive_builder.h"

using lha::test::ArchiveBuilder;
using lha::test::Bytes;
using lha::test::EntrySpec;

namespace {

std::string gRoot;

void put(const std::string& target, const std::string& name, const Bytes& bytes) {
    const std::string folder = gRoot + "/" + target;
    ::mkdir(folder.c_str(), 0755);
    lha::test::writeFile(folder + "/" + name, bytes);
}

Bytes text(std::size_t size) {
    static const char kWords[] = "the quick brown fox jumps over the lazy dog; ";
    Bytes out;
    std::uint32_t x = 7;
    while (out.size() < size) {
        x = x * 1103515245u + 12345u;
        out.push_back(static_cast<std::uint8_t>(kWords[(x >> 16) % (sizeof kWords - 1)]));
    }
    return out;
}

Bytes encoded(const Bytes& input, lha::Method method, int level = 5) {
    lha::VectorSink sink;
    lha::EncoderOptions options;
    options.method = method;
    options.level = level;
    if (!lha::encode(input, options, sink)) std::abort();
    return sink.bytes;
}

EntrySpec compressed(std::string name, const Bytes& original, lha::Method method, int level) {
    EntrySpec s;
    s.level = level;
    s.method = std::string(lha::methodId(method));
    s.name = std::move(name);
    s.packed = encoded(original, method);
    s.original = original;
    return s;
}

void archives() {
    const Bytes small = text(3000);
    std::vector<std::pair<std::string, Bytes>> all;
    for (int level = 0; level <= 3; ++level) {
        all.emplace_back(
            "level" + std::to_string(level) + "_stored",
            ArchiveBuilder().add(lha::test::storedFile("a.txt", "hello\n", level)).build());
    }
    all.emplace_back("lh5_two_files", ArchiveBuilder()
                                          .add(compressed("t.txt", small, lha::Method::Lh5, 2))
                                          .add(lha::test::storedFile("b", "b", 1))
                                          .build());
    all.emplace_back("lh6_level1",
                     ArchiveBuilder().add(compressed("x", small, lha::Method::Lh6, 1)).build());
    all.emplace_back("lh7_level0",
                     ArchiveBuilder().add(compressed("y", small, lha::Method::Lh7, 0)).build());
    {
        EntrySpec inFolder = lha::test::storedFile("in.txt", "inside\n");
        inFolder.directory = std::string("dir\xFFsub\xFF");
        EntrySpec mode = lha::test::storedFile("m.sh", "#!\n");
        mode.osId = 'U';
        mode.extra.push_back({0x50, Bytes{0xED, 0x81}});
        mode.extra.push_back({0x51, Bytes{1, 0, 1, 0}});
        mode.extra.push_back({0x54, Bytes{0, 0, 0, 0x60}});
        all.emplace_back("folders_modes", ArchiveBuilder()
                                              .add(lha::test::directoryEntry("dir\xFF"))
                                              .add(inFolder)
                                              .add(mode)
                                              .add(lha::test::symlinkEntry("ln", "dir/sub/in.txt"))
                                              .build());
    }
    {
        EntrySpec big = lha::test::storedFile("big", "0123456789");
        Bytes sizes(16, 0);
        sizes[0] = 10;
        sizes[8] = 10;
        big.extra.push_back({0x42, sizes});
        big.extra.push_back({0x3F, lha::test::toBytes("a comment")});
        all.emplace_back("size64_comment", ArchiveBuilder().add(big).build());
    }
    all.emplace_back("stub_in_front",
                     ArchiveBuilder()
                         .stub(lha::test::toBytes("MZ stub -lh5- -lhd- not a header"))
                         .add(lha::test::storedFile("s.txt", "after the stub\n", 1))
                         .build());
    all.emplace_back("traversal", ArchiveBuilder()
                                      .add(lha::test::storedFile("../up.txt", "x", 0))
                                      .add(lha::test::symlinkEntry("out", "../../etc"))
                                      .add(lha::test::storedFile("/abs.txt", "x", 1))
                                      .build());
    // Each target stays inside by name, but x is a link to ".", so every x/.. climbs out.
    all.emplace_back(
        "link_chain_out",
        ArchiveBuilder()
            .add(lha::test::symlinkEntry("x", "."))
            .add(lha::test::symlinkEntry("z", "x/x/x/x/x/x/x/x/../../../../../../../../etc/passwd"))
            .build());
    all.emplace_back("end_marker_only", Bytes{0});
    {
        EntrySpec sjis = lha::test::storedFile("\x93\xFA\x96\x7B\x8C\xEA\x5C.txt", "sjis\n", 1);
        all.emplace_back("cp932_name", ArchiveBuilder().add(sjis).build());
    }
    // Deep paths: one past the extraction limit, and depths whose cost once grew with the square
    // of the depth (hence the targets' larger -max_len).
    for (const auto& [levels, level] :
         {std::pair{1024, 2}, std::pair{30000, 2}, std::pair{100000, 3}}) {
        EntrySpec deep = lha::test::storedFile("f", "deep\n", level);
        std::string directory;
        for (int i = 0; i < levels; ++i) directory += "a\xFF";
        deep.directory = directory;
        all.emplace_back(
            "deep_path_" + std::to_string(levels + 1),
            ArchiveBuilder().add(lha::test::storedFile("first.txt", "x")).add(deep).build());
    }
    for (const auto& [name, bytes] : all) {
        put("header", name, bytes);
        put("extract", name, bytes);
    }
}

void streams() {
    // Method index as decode_fuzz.cpp numbers them: lh1 lh4 lh5 lh6 lh7 lzs lz5 lh0 lhd lh2.
    auto stream = [](std::uint8_t methodIndex, const Bytes& original, const Bytes& packed) {
        Bytes out{methodIndex, static_cast<std::uint8_t>(original.size()),
                  static_cast<std::uint8_t>(original.size() >> 8),
                  static_cast<std::uint8_t>(original.size() >> 16)};
        out.insert(out.end(), packed.begin(), packed.end());
        return out;
    };
    const Bytes small = text(5000);
    const Bytes zeros(70000, 0);
    put("decode", "lh5_text", stream(2, small, encoded(small, lha::Method::Lh5)));
    put("decode", "lh6_text", stream(3, small, encoded(small, lha::Method::Lh6)));
    put("decode", "lh7_zeros", stream(4, zeros, encoded(zeros, lha::Method::Lh7, 9)));
    // -lh4- shares the block format; a -lh5- stream with no distance past 4 KiB is valid -lh4-.
    const Bytes shortText = text(3000);
    put("decode", "lh4_text", stream(1, shortText, encoded(shortText, lha::Method::Lh5)));
    // LZSS: a flag byte (1 = literal) before each group of eight items.
    put("decode", "lzs_literals",
        stream(5, lha::test::toBytes("abcdefgh"),
               Bytes{0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}));
    put("decode", "lz5_literals",
        stream(6, lha::test::toBytes("abcdefgh"),
               Bytes{0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}));
    put("decode", "lz5_match",
        stream(6, Bytes(40, ' '), Bytes{0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF}));
    put("decode", "lh1_noise", stream(0, Bytes(64, 'a'), text(40)));
    put("decode", "lh0_stored",
        stream(7, lha::test::toBytes("stored"), lha::test::toBytes("stored")));
}

// Hand-made streams for the decoders that our encoder cannot write (layouts as in
// codec_historic_decode_test.cpp), each behind the 3-byte declared size of decoder_fuzz.h.
void historicStreams() {
    auto stream = [](std::uint32_t size, const Bytes& packed) {
        Bytes out{static_cast<std::uint8_t>(size), static_cast<std::uint8_t>(size >> 8),
                  static_cast<std::uint8_t>(size >> 16)};
        out.insert(out.end(), packed.begin(), packed.end());
        return out;
    };
    // -pm2-: the two examples of the format notes (two literals and a copy; 256-byte copies).
    put("pm2", "example", stream(4, Bytes{0xa4, 0x98, 0x08, 0x94, 0x10}));
    put("pm2", "single_copy", stream(5000, Bytes{0xf4, 0x00}));
    // -pm1-, selector 31: runs of one literal, each followed by a copy of two.
    put("pm1", "runs_and_copies",
        stream(18, Bytes{0xfc, 0x00, 0x10, 0x00, 0x40, 0x01, 0x00, 0x04, 0x00, 0x10, 0x00, 0x00}));
    put("pm1", "selector0", stream(200, text(40)));
    // LHark: any -lh7--shaped stream; the tables are where the two formats part.
    put("lhark", "lh7_text", stream(5000, encoded(text(5000), lha::Method::Lh7)));
    // -lh2- decodes any bits until a distance or the data's end fails.
    put("lh2", "text_bits", stream(2000, text(400)));
    // -lh3-: a block of one command whose only symbol is the escape: 32 bytes from distance 1.
    put("lh3", "single_escape", stream(32, Bytes{0x00, 0x01, 0x84, 0x21, 0x1d, 0x00, 0x00, 0x00}));
    put("lh3", "text_bits", stream(2000, text(400)));
}

void commands() {
    const char* texts[] = {
        "l A.LZH",
        "t A.LZH f.txt",
        "x -c A.LZH out/ f.txt",
        "e A.LZH \"a b\\\" *.*",
        "a -lh7 A.LZH f.txt",
        "a A.LZH \"-f.txt\"",
        "d A.LZH dir\\ f.txt",
        "s A.LZH out\\ -jw2",
        "x A.LZH \"unbalanced",
        "x \"A.LZH\"\"\" -q -c",
        "",
        "   ",
        "-c l",
    };
    int i = 0;
    for (const char* t : texts) put("command", "text" + std::to_string(i++), lha::test::toBytes(t));
}

void roundTrips() {
    auto with = [](std::uint8_t selector, const Bytes& data) {
        Bytes out{selector};
        out.insert(out.end(), data.begin(), data.end());
        return out;
    };
    put("roundtrip", "lh5_text", with(12, text(4000)));
    put("roundtrip", "lh6_best", with(3 * 8 + 1, text(9000)));
    put("roundtrip", "lh7_runs", with(3 * 8 + 2, Bytes(3000, 'z')));
    put("roundtrip", "lh5_match_at_end", with(0, Bytes(300, 'q')));
    put("roundtrip", "one_byte", with(1, Bytes{'A'}));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: lha_fuzz_seeds CORPUS_FOLDER\n", stderr);
        return 2;
    }
    gRoot = argv[1];
    ::mkdir(gRoot.c_str(), 0755);
    archives();
    streams();
    historicStreams();
    commands();
    roundTrips();
    return 0;
}
