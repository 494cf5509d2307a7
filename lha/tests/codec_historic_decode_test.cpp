// Hand-made streams for PMarc (-pm1-, -pm2-) and -lh3-: the documented examples, the rules that
// real archives do not reach (cut final copies, references before the start, incomplete and
// single-symbol tables, escaped lengths) and their corrupt forms. Real streams of these methods
// and LHark's are checked against the corpus and the Java library elsewhere.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "codec/decoder.h"
#include "support/lh_stream_for_tests.h"

namespace lha {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct Case {
    const char* name;
    Method method;
    std::uint64_t size;
    std::function<Bytes()> stream;
    // Expected output when it decodes; otherwise the error.
    std::string output;
    Error error = Error::BadData;
    bool fails = false;
};

Bytes bits(std::initializer_list<std::pair<std::uint32_t, unsigned>> fields) {
    test::TestBitWriter w;
    for (auto [value, width] : fields) w.put(value, width);
    return w.finish();
}

// -pm1- with selector 31 (every literal is class a: 4 bits of recency index), then one run of
// one literal (index 0 = space) and the copy that follows it: kind 0, length 2, offset `offset`.
Bytes pm1SpaceThenCopy(unsigned offset) {
    return bits({{31, 5}, {1, 1}, {0, 2}, {0, 4}, {0, 1}, {offset, 6}});
}

// -lh3- block of one command whose C table is the single symbol `symbol` (three lengths of 1
// announce it), with the fixed position code.
Bytes lh3Single(unsigned symbol, std::initializer_list<std::pair<std::uint32_t, unsigned>> tail) {
    test::TestBitWriter w;
    w.put(1, 16);
    for (int k = 0; k < 3; ++k) w.put(0b10000, 5);
    w.put(symbol, 9);
    w.put(0, 1);  // fixed P code
    for (auto [value, width] : tail) w.put(value, width);
    return w.finish();
}

// -pm2- C table of n = 9 symbols, shortest length 1, 1-bit fields: symbol 0 and (optionally)
// symbol 8 get length 1.
Bytes pm2NineSymbols(bool withCopy,
                     std::initializer_list<std::pair<std::uint32_t, unsigned>> tail) {
    test::TestBitWriter w;
    w.put(1, 1);
    w.put(9, 5);
    w.put(1, 3);
    w.put(1, 3);
    for (unsigned s = 0; s < 9; ++s) w.put(s == 0 || (s == 8 && withCopy) ? 1 : 0, 1);
    for (auto [value, width] : tail) w.put(value, width);
    return w.finish();
}

std::vector<Case> cases() {
    return {
        // The two examples of the format notes.
        {"Pm2Example", Method::Pm2, 4,
         [] {
             return Bytes{0xa4, 0x98, 0x08, 0x94, 0x10};
         },
         "!\"!\""},
        {"Pm2SingleCopySymbolReadsSpaces", Method::Pm2, 1024,
         [] {
             return Bytes{0xf4, 0x00};
         },
         std::string(1024, ' ')},
        // 1000 is not a multiple of the 256-byte copies: the last one is cut.
        {"Pm2LastCopyIsCut", Method::Pm2, 1000,
         [] {
             return Bytes{0xf4, 0x00};
         },
         std::string(1000, ' ')},
        // An incomplete code decodes until a word outside it comes.
        {"Pm2IncompleteCodeUntilUnassignedWord", Method::Pm2, 2,
         [] {
             return pm2NineSymbols(false, {{0, 1}, {1, 3}, {0, 1}, {2, 3}});
         },
         "!\""},
        {"Pm2UnassignedWordIsCorrupt", Method::Pm2, 2,
         [] {
             return pm2NineSymbols(false, {{0, 1}, {1, 3}, {1, 1}});
         },
         "", Error::BadData, true},
        {"Pm2OverSubscribed", Method::Pm2, 2,
         [] {
             return bits({{1, 1}, {3, 5}, {1, 3}, {1, 3}, {1, 1}, {1, 1}, {1, 1}});
         },
         "", Error::BadData, true},
        {"Pm2SymbolTwentyNine", Method::Pm2, 2,
         [] {
             test::TestBitWriter w;
             w.put(1, 1);
             w.put(30, 5);
             w.put(1, 3);
             w.put(1, 3);
             for (unsigned s = 0; s < 30; ++s) w.put(s == 0 || s == 29 ? 1 : 0, 1);
             return w.finish();
         },
         "", Error::BadData, true},
        {"Pm2ZeroWidth", Method::Pm2, 2,
         [] {
             return bits({{1, 1}, {9, 5}, {1, 3}, {0, 3}});
         },
         "", Error::BadData, true},
        {"Pm2EmptySingleSymbolTable", Method::Pm2, 2,
         [] {
             return bits({{1, 1}, {0, 5}, {0, 3}});
         },
         "", Error::BadData, true},
        {"Pm2EmptyStream", Method::Pm2, 5000, [] { return Bytes{}; }, "", Error::Truncated, true},

        {"Pm1CopyAfterRun", Method::Pm1, 3, [] { return pm1SpaceThenCopy(0); }, "   "},
        // The copy would give three bytes; the entry is two long.
        {"Pm1LastCopyIsCut", Method::Pm1, 2, [] { return pm1SpaceThenCopy(0); }, "  "},
        // A run that ends the entry has no copy after it.
        {"Pm1RunEndsTheEntry", Method::Pm1, 1,
         [] {
             return bits({{31, 5}, {1, 1}, {0, 2}, {0, 4}});
         },
         " "},
        {"Pm1CopyBeforeTheStart", Method::Pm1, 3, [] { return pm1SpaceThenCopy(1); }, "",
         Error::BadData, true},
        {"Pm1EmptyStream", Method::Pm1, 5000, [] { return Bytes{}; }, "", Error::Truncated, true},

        // Escape 285 + 0 = a match of 32 from before the start, with the fixed position code
        // (position 0 is "00").
        {"Lh3SingleEscapedSymbolFixedPositions", Method::Lh3, 32,
         [] {
             return lh3Single(285, {{0, 8}, {0, 2}, {0, 6}});
         },
         std::string(32, ' ')},
        {"Lh3SingleLiteral", Method::Lh3, 1, [] { return lh3Single('A', {}); }, "A"},
        {"Lh3EscapeBeyondTheLongestMatch", Method::Lh3, 300,
         [] {
             return lh3Single(285, {{255, 8}, {0, 2}, {0, 6}});
         },
         "", Error::BadData, true},
        {"Lh3SingleSymbolOutsideTheAlphabet", Method::Lh3, 1, [] { return lh3Single(300, {}); }, "",
         Error::BadData, true},
        {"Lh3EmptyBlock", Method::Lh3, 1,
         [] {
             return bits({{0, 16}, {0, 8}});
         },
         "", Error::BadData, true},
        {"Lh2EmptyStream", Method::Lh2, 5000, [] { return Bytes{}; }, "", Error::Truncated, true},
        {"LharkEmptyStream", Method::Lhark, 5000, [] { return Bytes{}; }, "", Error::Truncated,
         true},
    };
}

TEST(HistoricDecode, CraftedStreams) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        VectorSink sink;
        const Status st = decode(c.method, c.stream(), c.size, sink);
        EXPECT_LE(sink.bytes.size(), c.size);
        if (c.fails) {
            ASSERT_FALSE(st.ok());
            EXPECT_EQ(static_cast<int>(st.error()), static_cast<int>(c.error));
            continue;
        }
        ASSERT_TRUE(st.ok()) << static_cast<int>(st.error());
        EXPECT_EQ(std::string(sink.bytes.begin(), sink.bytes.end()), c.output);
    }
}

}  // namespace
}  // namespace lha
