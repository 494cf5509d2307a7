// Decoders on crafted streams: the copy rule, window pre-fill, chunked output and every
// rejection a corrupt or truncated stream must get.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "support/lh_stream_for_tests.h"

namespace lha {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test::LhBlockWriter;

// Feeds the decoders streams built field by field or given as literal bytes, and compares what
// comes out with an independent expectation. For the block methods a list of Token values takes
// two routes: writeTokens encodes it through an LhBlockWriter and applyTokens expands it by a
// plain byte loop, and the two outputs must agree. The writer needs a fixed order: a header that
// announces the number of codes, then exactly that many literals and matches, then finish.
// Rejected streams come from a table of cases that pairs a broken stream with the error it must
// give. The ring methods are fed raw bits or bytes, checked against output worked out by hand.
struct Decoded {
    Status status;
    Bytes bytes;
};

// Runs a decode with `size` as the declared size of the output, not of the packed data. The sink's
// bytes are returned on failure too, which lets the rejection test check how much was delivered
// before the error.
Decoded decodeAll(Method method, const Bytes& packed, std::uint64_t size) {
    VectorSink sink;
    Status st = decode(method, packed, size, sink);
    return {st, std::move(sink.bytes)};
}

// Asks for the error only when there is one, so two statuses compare as strings and a mismatch
// prints readable values.
std::string errorName(const Status& st) {
    return st.ok() ? "ok" : std::to_string(static_cast<int>(st.error()));
}

Bytes text(const std::string& s) {
    return {s.begin(), s.end()};
}

// The first 16 bits are the block's count, 1. Then come 5 + 5 zero bits (pre-table shortcut to
// symbol 0), 9 zero bits and the 9 bits 001000001 = 65 = 'A' (C shortcut), and 4 + 4 zero bits (P
// shortcut). A table with a single symbol spends no bits on its code, so the literal itself adds
// nothing and only padding follows.
TEST(LhDecode, OneByteExampleWithShortcutTables) {
    const Bytes packed{0x00, 0x01, 0x00, 0x00, 0x04, 0x10, 0x00};
    Decoded d = decodeAll(Method::Lh5, packed, 1);
    ASSERT_TRUE(d.status.ok()) << errorName(d.status);
    EXPECT_EQ(d.bytes, text("A"));
}

// A reference model of the token stream: byte-by-byte copies from a space-filled window.
struct Token {
    unsigned len;  // 0 = literal
    // Counted back from the next output byte: 1 is the byte just written. Literals ignore it.
    unsigned dist;
    std::uint8_t literal;
};

Bytes applyTokens(const std::vector<Token>& tokens) {
    Bytes out;
    for (const Token& t : tokens) {
        if (t.len == 0) {
            out.push_back(t.literal);
            continue;
        }
        // The output grows inside the loop, so the source moves along with it and a match longer
        // than its distance repeats its own bytes. A source before the first output byte yields a
        // space: with no output yet, distance 3 and length 5 give three spaces, then two copies of
        // them.
        for (unsigned k = 0; k < t.len; ++k)
            out.push_back(out.size() >= t.dist ? out[out.size() - t.dist] : std::uint8_t{0x20});
    }
    return out;
}

// Each token as a literal or a match.
void writeTokens(LhBlockWriter& w, std::span<const Token> tokens) {
    // The block header must already be in `w`, with a count that covers these tokens.
    for (const Token& t : tokens) {
        if (t.len == 0)
            w.literal(t.literal);
        else
            w.match(t.len, t.dist);
    }
}

// The stream in `w` decodes to what `tokens` make.
void expectDecodesTo(Method method, LhBlockWriter& w, const std::vector<Token>& tokens) {
    const Bytes expected = applyTokens(tokens);
    // The model's length serves as the declared size, so a stream that makes more or fewer bytes
    // than the model cannot pass.
    Decoded d = decodeAll(method, w.finish(), expected.size());
    // A failing ASSERT returns from this helper only; the calling test carries on after it.
    ASSERT_TRUE(d.status.ok()) << errorName(d.status);
    EXPECT_EQ(d.bytes, expected);
}

struct LhCase {
    Method method;
    test::LhLayout layout;
    // The farthest distance the test draws for this method, in bytes.
    unsigned window;
};

class LhTokens : public ::testing::TestWithParam<LhCase> {};

// Random tokens over every distance class (the 1-, 2..7-, 8..15-, 16..39- and far copy paths),
// overlapping matches, maximal lengths and blocks of random sizes, over more than one output
// chunk so that the window slides; compared with the byte-by-byte model.
TEST_P(LhTokens, MatchTheByteByByteModel) {
    const LhCase c = GetParam();
    // A fixed seed of a generator whose sequence the standard defines, so a failure can be
    // repeated with the same tokens.
    std::minstd_rand rng(1234);
    auto rnd = [&](unsigned n) { return static_cast<unsigned>(rng() % n); };
    std::vector<Token> tokens;
    std::size_t produced = 0;
    // More than the 1 MiB that LongOutputArrivesInBoundedChunks allows for one write, so the
    // output cannot arrive in a single chunk.
    while (produced < 1'300'000) {
        Token t{0, 0, static_cast<std::uint8_t>(rnd(7) + 'a')};
        // The first token must be a literal: with nothing produced, maxDist would be 0 and
        // rnd(maxDist) would divide by zero.
        if (produced > 0 && rnd(2) == 0) {
            const unsigned cls = rnd(6);
            // Distances stay inside the bytes already produced, so this test never reads the
            // spaces before the start; other tests do that.
            const unsigned maxDist =
                static_cast<unsigned>(std::min<std::size_t>(produced, c.window));
            // Classes 4 and 5 both fall to the last branch, so a third of the matches draw from
            // the whole reachable window.
            const unsigned dist = cls == 0   ? 1
                                  : cls == 1 ? 2 + rnd(6)
                                  : cls == 2 ? 8 + rnd(8)
                                  : cls == 3 ? 16 + rnd(24)
                                             : 1 + rnd(maxDist);
            // Early in the output a near class can ask for more than exists: with 5 bytes
            // produced, a drawn distance of 20 becomes 5.
            t.dist = std::min(dist, maxDist);
            // One match in eight has the maximal length 256, the others 3 to 42.
            t.len = rnd(8) == 0 ? 256 : 3 + rnd(40);
        }
        produced += t.len == 0 ? 1 : t.len;
        tokens.push_back(t);
    }
    LhBlockWriter w(c.layout);
    for (std::size_t at = 0; at < tokens.size();) {
        // Between 1 and 65535 tokens: the count field has 16 bits, and a count of 0 is an error
        // (see BlockOfZeroCodes).
        const std::size_t count = std::min<std::size_t>(tokens.size() - at, 1 + rnd(65535));
        w.flatHeader(static_cast<std::uint32_t>(count));
        writeTokens(w, std::span<const Token>(tokens).subspan(at, count));
        at += count;
    }
    const Bytes expected = applyTokens(tokens);
    Decoded d = decodeAll(c.method, w.finish(), expected.size());
    ASSERT_TRUE(d.status.ok()) << errorName(d.status);
    ASSERT_EQ(d.bytes.size(), expected.size());
    EXPECT_TRUE(d.bytes == expected);
}

INSTANTIATE_TEST_SUITE_P(Methods, LhTokens,
                         ::testing::Values(LhCase{Method::Lh4, test::kLh4, 4096},
                                           LhCase{Method::Lh5, test::kLh5, 8192},
                                           LhCase{Method::Lh6, test::kLh6, 32768},
                                           LhCase{Method::Lh7, test::kLh7, 65536}),
                         [](const auto& param) {
                             // Takes "lh5" out of "-lh5-", because GoogleTest accepts no hyphens
                             // in test names.
                             return std::string(methodId(param.param.method).substr(1, 3));
                         });

// Sizes far beyond the window arrive in bounded chunks, all of them.
TEST(LhDecode, LongOutputArrivesInBoundedChunks) {
    // Keeps totals instead of the data, so 16 MiB need not be stored to be checked.
    class ChunkSink final : public OutputSink {
      public:
        Status write(std::span<const std::uint8_t> data) override {
            largest = std::max(largest, data.size());
            total += data.size();
            // Once a nonzero byte was seen the flag stays false, and later chunks are no longer
            // scanned.
            allZero =
                allZero && std::all_of(data.begin(), data.end(), [](auto b) { return b == 0; });
            return {};
        }
        std::size_t largest = 0;
        std::uint64_t total = 0;
        bool allZero = true;
    } sink;
    // One literal, then 65536 maximal matches of distance 1: 16 MiB + 1 of zeros.
    constexpr std::size_t kMatches = 65536;
    constexpr std::uint64_t kSize = 1 + 256 * std::uint64_t{kMatches};
    LhBlockWriter w(test::kLh5);
    // The 65537 tokens do not fit one 16-bit count, so they go out as blocks of 60000 and 5537.
    // The inner loop advances `token`, which is why the outer one has no step.
    for (std::size_t token = 0; token < kMatches + 1;) {
        const std::size_t count = std::min<std::size_t>(kMatches + 1 - token, 60000);
        w.flatHeader(static_cast<std::uint32_t>(count));
        for (std::size_t k = 0; k < count; ++k, ++token) {
            if (token == 0)
                w.literal(0);
            else
                w.match(256, 1);
        }
    }
    Status st = decode(Method::Lh5, w.finish(), kSize, sink);
    ASSERT_TRUE(st.ok()) << errorName(st);
    EXPECT_EQ(sink.total, kSize);
    EXPECT_TRUE(sink.allZero);
    // With at most 1 MiB a write, 16 MiB + 1 byte takes at least 17 writes.
    EXPECT_LE(sink.largest, std::size_t{1} << 20);
}

// Codes up to 16 bits (past the first-level table) for literals, lengths and positions, and
// position lengths of 7 and more (the unary form of the P table).
TEST(LhDecode, LongCodesUseTheSecondLevel) {
    std::vector<std::uint8_t> c(264, 16);  // 8 short codes + 256 of 16 bits: complete
    // Lengths 1 to 8 for 'a' to 'h' fill 255/256 of the code space, and the 256 codes of 16 bits
    // fill the last 1/256. Symbols 256 to 263 stand for match lengths 3 to 10, so those lengths
    // have 16-bit codes as well.
    for (unsigned k = 0; k < 8; ++k) c['a' + k] = static_cast<std::uint8_t>(k + 1);
    // Complete too: lengths 1 to 12 leave 1/4096, which the two codes of 13 bits share.
    std::vector<std::uint8_t> p{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 13};
    std::vector<Token> tokens;
    for (unsigned k = 0; k < 8; ++k) tokens.push_back({0, 0, static_cast<std::uint8_t>('a' + k)});
    tokens.push_back({0, 0, 0x00});
    tokens.push_back({0, 0, 0xFF});
    // The distances use position symbols 0, 1, 2, 4, 7 and 13, with codes of 1, 2, 3, 5, 8 and 13
    // bits. The whole output is only 322 bytes, so distance 8000 reads spaces each time, and so
    // does distance 100 at first.
    for (unsigned len = 3; len <= 10; ++len)
        for (unsigned dist : {1u, 2u, 3u, 9u, 100u, 8000u}) tokens.push_back({len, dist, 0});
    LhBlockWriter w(test::kLh5);
    w.header(static_cast<std::uint32_t>(tokens.size()), c, p);
    writeTokens(w, tokens);
    expectDecodesTo(Method::Lh5, w, tokens);
}

// The 2-bit skip follows the third pre-table length even when the table has only three.
TEST(LhDecode, PreTableSkipFollowsTheThirdLengthAlsoWhenThereAreThree) {
    test::TestBitWriter w;
    w.put(1, 16);
    w.put(3, 5);
    for (unsigned len : {1u, 1u, 0u}) w.put(len, 3);
    // If the decoder left these two bits unread, they would become the top of the next 9-bit
    // field, and the C count would be 110000000 = 384 instead of 0.
    w.put(3, 2);
    w.put(0, 9);  // C shortcut: 'Z'
    w.put('Z', 9);
    w.put(0, 4);  // P shortcut
    w.put(0, 4);
    // Both tables are shortcuts, so the single literal needs no bits after them.
    Decoded d = decodeAll(Method::Lh5, w.finish(), 1);
    ASSERT_TRUE(d.status.ok()) << errorName(d.status);
    EXPECT_EQ(d.bytes, text("Z"));
}

// A zero run in the C lengths that goes past their count is damage, even where the lengths it
// leaves would make a sound table: here 97 zeros, 'a' and 'b' of one bit, then a run of 20 zeros
// with one place left.
TEST(LhDecode, AZeroRunPastTheCLengthCountIsBadData) {
    LhBlockWriter w(test::kLh5);
    const auto pre = test::flatLengths(19);
    const auto preCodes = test::canonicalCodes(pre);
    auto preSymbol = [&](unsigned sym) { w.bits().put(preCodes[sym], pre[sym]); };
    w.bits().put(1, 16);
    w.putPt(pre, 5, true);
    w.bits().put(100, 9);  // C lengths
    preSymbol(2);          // 20 + 77 zeros
    w.bits().put(77, 9);
    preSymbol(3);  // length 1: 'a'
    preSymbol(3);  // length 1: 'b'
    preSymbol(2);  // 20 + 0 zeros, 19 past the count
    w.bits().put(0, 9);
    w.bits().put(0, 4);  // P shortcut
    w.bits().put(0, 4);
    w.bits().put(0, 1);  // 'a'
    const Decoded d = decodeAll(Method::Lh5, w.finish(), 1);
    ASSERT_FALSE(d.status.ok()) << "decoded " << d.bytes.size() << " bytes";
    EXPECT_EQ(d.status.error(), Error::BadData) << errorName(d.status);
}

// A position table of one code takes no bits for it, but the distances' extra bits still follow
// each match: distances 17..32 (symbol 5, 4 extra bits), the last one near the output's end.
TEST(LhDecode, OnePositionCodeStillReadsTheExtraBits) {
    LhBlockWriter w(test::kLh5);
    std::vector<Token> tokens;
    // Forty literals put the farthest distance, 32, inside the output.
    for (unsigned k = 0; k < 40; ++k)
        tokens.push_back({0, 0, static_cast<std::uint8_t>('a' + k % 26)});
    // 17 and 32 are the ends of the symbol's range, with extra bits 0000 and 1111. The lengths
    // come out as 5, 5, 7, 6 and 4.
    for (unsigned dist : {17u, 32u, 24u, 18u, 31u}) tokens.push_back({3 + dist % 5, dist, 0});
    tokens.push_back({0, 0, '!'});
    tokens.push_back({4, 20, 0});
    // The table names only symbol 5, so every match in the list must keep its distance within 17
    // to 32.
    w.headerWithOnePosition(static_cast<std::uint32_t>(tokens.size()), 5);
    writeTokens(w, tokens);
    expectDecodesTo(Method::Lh5, w, tokens);
}

TEST(LhDecode, MatchBeforeTheStartReadsSpaces) {
    LhBlockWriter w(test::kLh5);
    w.flatHeader(2);
    // The first three bytes come from before the start; the last two copy spaces that this match
    // has just written.
    w.match(5, 3);
    w.literal('x');
    Decoded d = decodeAll(Method::Lh5, w.finish(), 6);
    ASSERT_TRUE(d.status.ok()) << errorName(d.status);
    EXPECT_EQ(d.bytes, text("     x"));
}

// The output buffer of a small entry is sized to the entry: a maximal match (and the copy's
// overshoot) at its very end must stay inside it (ASan checks the bound).
TEST(LhDecode, SmallEntryEndsInMaximalMatches) {
    for (const auto& [method, layout] :
         {std::pair{Method::Lh5, test::kLh5}, std::pair{Method::Lh6, test::kLh6},
          std::pair{Method::Lh7, test::kLh7}}) {
        SCOPED_TRACE(static_cast<int>(method));
        LhBlockWriter w(layout);
        w.flatHeader(4);
        w.literal('a');
        w.literal('b');
        w.match(256, 2);
        // An even distance keeps the "abab" pattern in phase, and this match ends the output: 1 +
        // 1 + 256 + 256 = 514 bytes, the declared size.
        w.match(256, 18);
        Decoded d = decodeAll(method, w.finish(), 514);
        ASSERT_TRUE(d.status.ok()) << errorName(d.status);
        Bytes expected;
        for (int i = 0; i < 257; ++i) expected.insert(expected.end(), {'a', 'b'});
        EXPECT_EQ(d.bytes, expected);
    }
}

struct BadCase {
    const char* name;
    Method method;
    // The declared output size passed to the decoder.
    std::uint64_t size;
    std::function<Bytes()> stream;
    Error expected;
};

// Works on its own copy of the lengths. `i` must lie inside the vector, as the index is not
// checked.
std::vector<std::uint8_t> withLength(std::vector<std::uint8_t> v, std::size_t i, std::uint8_t len) {
    v[i] = len;
    return v;
}

// One broken rule per entry, with the fields before the fault kept valid where the stream has
// them. The declared sizes are all nonzero, because an empty stream of size 0 is a valid one (see
// DecodeStored).
std::vector<BadCase> badCases() {
    using test::flatLengths;
    auto lh5 = [] { return LhBlockWriter(test::kLh5); };
    return {
        {"BlockOfZeroCodes", Method::Lh5, 10,
         [&] {
             auto w = lh5();
             w.flatHeader(0);
             return w.finish();
         },
         Error::BadData},
        {"PreTableCountTooBig", Method::Lh5, 10,
         [&] {
             auto w = lh5();
             w.bits().put(1, 16);
             // Five bits could count up to 31, but the pre-table has 19 symbols, so 20 is the
             // first count too many.
             w.bits().put(20, 5);
             for (int i = 0; i < 20; ++i) w.bits().put(4, 3);
             return w.finish();
         },
         Error::BadData},
        {"PreTableShortcutSymbolTooBig", Method::Lh5, 10,
         [&] {
             auto w = lh5();
             w.bits().put(1, 16);
             w.bits().put(0, 5);
             // Symbols run from 0 to 18.
             w.bits().put(19, 5);
             return w.finish();
         },
         Error::BadData},
        {"CTableShortcutSymbolTooBig", Method::Lh5, 10,
         [&] {
             auto w = lh5();
             w.bits().put(1, 16);
             // Ten zero bits are two fields at once: a pre-table count of 0 and its shortcut
             // symbol 0.
             w.bits().put(0, 10);
             w.bits().put(0, 9);
             // The C symbols are 256 literals and the 254 lengths 3 to 256, so 509 is the last
             // one.
             w.bits().put(510, 9);
             return w.finish();
         },
         Error::BadData},
        {"CTableCountTooBig", Method::Lh5, 10,
         [&] {
             auto w = lh5();
             w.bits().put(1, 16);
             // A full, valid pre-table, so that the C count after it is the first thing wrong.
             w.putPt(flatLengths(19), 5, true);
             w.bits().put(511, 9);
             return w.finish();
         },
         Error::BadData},
        {"PTableCountTooBig", Method::Lh5, 10,
         [&] {
             auto w = lh5();
             // A -lh5- position table has at most 14 symbols.
             w.header(1, flatLengths(510), flatLengths(15));
             return w.finish();
         },
         Error::BadData},
        {"PTableShortcutSymbolTooBig", Method::Lh6, 10,
         [&] {
             LhBlockWriter w(test::kLh6);
             w.bits().put(1, 16);
             w.bits().put(0, 10);
             w.bits().put(0, 9);
             w.bits().put('a', 9);
             w.bits().put(0, 5);
             // Position symbols of -lh6- end at 15, and its fields for them are 5 bits wide.
             w.bits().put(16, 5);
             return w.finish();
         },
         Error::BadData},
        {"CodeLengthOver16", Method::Lh5, 10,
         [&] {
             auto w = lh5();
             w.bits().put(1, 16);
             w.bits().put(3, 5);
             w.putLength(17);
             return w.finish();
         },
         Error::BadData},
        {"OverSubscribedC", Method::Lh5, 10,
         [&] {
             auto w = lh5();
             // A complete code of 510 symbols in 8 and 9 bits has two of 8 and 508 of 9: 4 + 508 =
             // 512 shares of 1/512. One 9 turned into an 8 makes 513, more than the code space
             // holds.
             w.header(1, withLength(flatLengths(510), 509, 8), flatLengths(14));
             return w.finish();
         },
         Error::BadData},
        {"IncompleteC", Method::Lh5, 10,
         [&] {
             auto w = lh5();
             // The opposite change, an 8 turned into a 9, leaves 511 of 512 shares and so a bit
             // pattern that no symbol owns.
             w.header(1, withLength(flatLengths(510), 0, 9), flatLengths(14));
             return w.finish();
         },
         Error::BadData},
        {"SingleLengthOneCode", Method::Lh5, 10,
         [&] {
             auto w = lh5();
             // One code of 1 bit fills only half the code space; a table of one symbol has to use
             // the shortcut form.
             w.header(1, std::vector<std::uint8_t>{1}, flatLengths(14));
             return w.finish();
         },
         Error::BadData},
        {"AllZeroLengthsC", Method::Lh5, 10,
         [&] {
             auto w = lh5();
             w.header(1, std::vector<std::uint8_t>(300, 0), flatLengths(14));
             return w.finish();
         },
         Error::BadData},
        {"IncompleteP", Method::Lh5, 10,
         [&] {
             auto w = lh5();
             // Fourteen codes are complete with two of 3 bits and twelve of 4; a 5 in place of a 4
             // leaves a gap.
             w.header(1, flatLengths(510), withLength(flatLengths(14), 13, 5));
             return w.finish();
         },
         Error::BadData},
        {"ZeroRunPastTableCount", Method::Lh5, 10,
         [&] {
             auto w = lh5();
             // Pre-table: symbols 1 and 11 (length 9) of length 1.
             w.bits().put(1, 16);
             // Two codes of 1 bit form a complete table, and the lower symbol takes the code 0, so
             // the single 0 bit written below selects symbol 1.
             std::vector<std::uint8_t> pre(12, 0);
             pre[1] = 1;
             pre[11] = 1;
             w.putPt(pre, 5, true);
             w.bits().put(4, 9);  // C table of 4 lengths
             w.bits().put(0, 1);  // symbol 1: a run of 3 + 4 bits
             w.bits().put(2, 4);  // run of 5 > 4
             return w.finish();
         },
         Error::BadData},
        // Only -lh4- can name a distance past its window (position symbols up to 13 for 4 KiB).
        {"DistancePastLh4Window", Method::Lh4, 9000,
         [&] {
             LhBlockWriter w(test::kLh4);
             w.flatHeader(2);
             w.literal('a');
             // One byte past the 4096-byte window. The declared size leaves ample room for the
             // match, so its length cannot be the cause of the error.
             w.match(3, 4097);
             return w.finish();
         },
         Error::BadData},
        {"MatchPastDeclaredSize", Method::Lh5, 5,
         [&] {
             auto w = lh5();
             w.flatHeader(2);
             w.literal('a');
             // The output would be 1 + 5 = 6 bytes; the match is refused, not cut to fit the 5.
             w.match(5, 1);
             return w.finish();
         },
         Error::BadData},
        {"StreamEndsInsideBlock", Method::Lh5, 100000,
         [&] {
             auto w = lh5();
             // Announces 1000 codes but only 10 follow. What is there is valid, so the error is
             // Truncated and not BadData.
             w.flatHeader(1000);
             for (int i = 0; i < 10; ++i) w.literal('a');
             return w.finish();
         },
         Error::Truncated},
        {"StreamEndsInsideTables", Method::Lh7, 100,
         [&] {
             LhBlockWriter w(test::kLh7);
             w.flatHeader(100);
             Bytes b = w.finish();
             // Shortens the stream only if it is longer than 20 bytes; a shorter one would be
             // padded with zeros instead.
             b.resize(20);
             return b;
         },
         Error::Truncated},
        {"EmptyStream", Method::Lh6, 1, [] { return Bytes{}; }, Error::Truncated},
        {"Lh1EmptyStream", Method::Lh1, 5000, [] { return Bytes{}; }, Error::Truncated},
        {"LzsEmptyStream", Method::Lzs, 5000, [] { return Bytes{}; }, Error::Truncated},
        {"Lz5EndsInsideMatch", Method::Lz5, 10,
         [] {
             // A flag byte of zeros announces matches, and only the first of the match's two bytes
             // is present.
             return Bytes{0x00, 0x12};
         },
         Error::Truncated},
        {"Lz5MatchPastDeclaredSize", Method::Lz5, 3,
         [] {
             // The flag's lowest bit marks a literal, then comes a match of the shortest length,
             // 3: 1 + 3 = 4 bytes for a declared 3.
             return Bytes{0x01, 'a', 0x00, 0x00};
         },
         Error::BadData},
        {"StoredShorterThanDeclared", Method::Lh0, 4, [] { return text("abc"); }, Error::Truncated},
        {"StoredLongerThanDeclared", Method::Pm0, 2, [] { return text("abc"); }, Error::BadData},
        {"DirectoryWithData", Method::Lhd, 2, [] { return Bytes{}; }, Error::BadData},
        {"Lhx", Method::Lhx, 1, [] { return Bytes{0}; }, Error::UnsupportedMethod},
        {"Unknown", Method::Unknown, 1, [] { return Bytes{0}; }, Error::UnsupportedMethod},
    };
}

TEST(DecodeRejects, CorruptTruncatedAndUnsupported) {
    for (const BadCase& c : badCases()) {
        SCOPED_TRACE(c.name);
        Decoded d = decodeAll(c.method, c.stream(), c.size);
        ASSERT_FALSE(d.status.ok());
        EXPECT_EQ(errorName(d.status), errorName(Status{c.expected}));
        // A decoder may deliver some bytes before it finds the fault, but not more than were
        // declared.
        EXPECT_LE(d.bytes.size(), c.size);
    }
}

TEST(DecodeStored, CopiesExactlyAndDirectoriesHaveNoData) {
    for (Method m : {Method::Lh0, Method::Lz4, Method::Pm0}) {
        Decoded d = decodeAll(m, text("hello"), 5);
        ASSERT_TRUE(d.status.ok());
        EXPECT_EQ(d.bytes, text("hello"));
    }
    Decoded dir = decodeAll(Method::Lhd, {}, 0);
    EXPECT_TRUE(dir.status.ok());
    EXPECT_TRUE(dir.bytes.empty());
    // Nothing is expected, so nothing is read: the same empty input with a size of 1 is Truncated
    // for -lh6-.
    Decoded empty = decodeAll(Method::Lh7, {}, 0);
    EXPECT_TRUE(empty.status.ok());
}

// -lzs-: 1-bit flag, 8-bit literal or 11-bit absolute position + 4-bit length; ring starts at
// 2031 over a space-filled window.
TEST(LzsDecode, LiteralsAndAbsolutePositions) {
    test::TestBitWriter w;
    for (char ch : std::string("abc")) {
        w.put(1, 1);
        w.put(static_cast<std::uint8_t>(ch), 8);
    }
    w.put(0, 1);  // ring 2031.. holds "abc": repeat it overlapping, 7 bytes
    w.put(2031, 11);
    // The field holds the length less 2, so 5 means 7 bytes. Only three bytes lie ahead of the
    // write position, hence "abcabca".
    w.put(5, 4);
    // Ten bytes written from 2031 on reach only position 2040, so the ring has not yet wrapped
    // round to 0.
    w.put(0, 1);  // position 0 is still spaces
    w.put(0, 11);
    w.put(0, 4);
    Decoded d = decodeAll(Method::Lzs, w.finish(), 12);
    ASSERT_TRUE(d.status.ok()) << errorName(d.status);
    EXPECT_EQ(d.bytes, text("abcabcabca  "));
}

// -lz5-: the initial ring holds runs of every byte value, ascending and descending sequences,
// zeros and spaces; positions are absolute, the ring starts at 4078.
TEST(Lz5Decode, InitialRingAndOverlappingCopy) {
    // The first byte holds the low 8 bits of the position; the second holds its high 4 bits and
    // the length less 3, so lengths run from 3 to 18. Position 3376 = 0xD30 with length 10 becomes
    // 0x30, 0xD7.
    auto ref = [](unsigned pos, unsigned len) {
        return std::pair<std::uint8_t, std::uint8_t>(
            static_cast<std::uint8_t>(pos & 0xFF),
            static_cast<std::uint8_t>(((pos >> 4) & 0xF0) | (len - 3)));
    };
    Bytes s;
    // flags: items 0..3 are matches, 4 a literal, 5 a match
    s.push_back(0x10);
    // The value runs are 13 bytes each, so 'A' begins at 13 * 65 and all 256 take 3328 bytes. The
    // ascending sequence starts there, the descending one at 3584 (0xFF, 0xFE, 0xFD), and 3968
    // lies in the spaces.
    for (auto [pos, len] :
         {std::pair{13u * 'A', 13u}, {3328u + '0', 10u}, {3584u, 3u}, {3968u, 3u}}) {
        auto [b1, b2] = ref(pos, len);
        s.push_back(b1);
        s.push_back(b2);
    }
    s.push_back('!');
    // From 4078 the ring wraps after 18 bytes, so ring 7 is output byte 18 + 7 = 25. Thirty bytes
    // are out by then, which gives the distance of 5.
    auto [b1, b2] = ref(7, 18);  // ring 7 holds output byte 25: distance 5, overlapping
    s.push_back(b1);
    s.push_back(b2);
    Decoded d = decodeAll(Method::Lz5, s, 13 + 10 + 3 + 3 + 1 + 18);
    ASSERT_TRUE(d.status.ok()) << errorName(d.status);
    Bytes expected = text(std::string(13, 'A') + "0123456789");
    expected.insert(expected.end(), {0xFF, 0xFE, 0xFD, ' ', ' ', ' ', '!'});
    // The vector grows with each step, so this reads five back from a moving end, as the
    // overlapping copy does.
    for (int k = 0; k < 18; ++k) expected.push_back(expected[expected.size() - 5]);
    EXPECT_EQ(d.bytes, expected);
}

}  // namespace
}  // namespace lha
