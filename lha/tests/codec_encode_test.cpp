// Encoders: every method and level round-trips through the engine's decoder, the Huffman
// builder keeps codes complete and within 16 bits, and a sink error stops the encoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "codec/block_splitter.h"
#include "codec/decoder.h"
#include "codec/encoder.h"
#include "codec/hash_chain_finder.h"
#include "codec/huffman_builder.h"
#include "codec/lh_block_writer.h"
#include "support/encoder_peers.h"

namespace lha {
namespace {

using test::Bytes;

Bytes encodeOrDie(const Bytes& input, Method method, int level) {
    VectorSink sink;
    const Status s = encode(input, {method, level}, sink);
    EXPECT_TRUE(s.ok());
    return std::move(sink.bytes);
}

struct Input {
    std::string name;
    Bytes bytes;
};

std::vector<Input> roundTripInputs() {
    std::vector<Input> inputs;
    inputs.push_back({"empty", {}});
    inputs.push_back({"one byte", {'A'}});
    inputs.push_back({"two bytes", {0, 0xFF}});
    Bytes all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<std::uint8_t>(i));
    inputs.push_back({"each byte value once (no matches)", all});
    Bytes allRepeated;
    for (int r = 0; r < 40; ++r) allRepeated.insert(allRepeated.end(), all.begin(), all.end());
    inputs.push_back({"each byte value, repeated", allRepeated});
    inputs.push_back({"300 equal bytes", Bytes(300, 'a')});
    inputs.push_back({"70000 zeros", Bytes(70000, 0)});
    for (std::size_t size : {65535u, 65536u, 65537u, 131072u}) {
        inputs.push_back({"text of " + std::to_string(size), test::textLike(size, 1)});
    }
    inputs.push_back({"random 100000", test::randomBytes(100000, 2)});
    inputs.push_back({"binary 300000", test::binaryLike(300000, 3)});
    inputs.push_back({"fibonacci-skewed", test::fibonacciSkewed(26)});
    // Long runs broken by single bytes, with distances at the window edges of every method.
    Bytes runs = test::textLike(9000, 4);
    runs.insert(runs.end(), 5000, 'x');
    const Bytes far = test::textLike(40000, 5);
    runs.insert(runs.end(), far.begin(), far.end());
    const Bytes again(runs.begin(), runs.begin() + 20000);
    runs.insert(runs.end(), again.begin(), again.end());
    inputs.push_back({"runs and far repeats", runs});
    // Random blocks repeated at exactly the lh5 and the lh7 window: the farthest distances.
    for (std::size_t window : {8192u, 65536u}) {
        Bytes twice = test::randomBytes(window, 6);
        twice.insert(twice.end(), twice.begin(), twice.begin() + 3000);
        inputs.push_back({"repeat at distance " + std::to_string(window), twice});
    }
    return inputs;
}

TEST(EncodeRoundTrip, EveryMethodAndLevelDecodesToTheInput) {
    const std::vector<Input> inputs = roundTripInputs();
    for (Method method : {Method::Lh5, Method::Lh6, Method::Lh7}) {
        for (int level : {1, 3, 5, 7, 8, 9}) {
            for (const Input& in : inputs) {
                SCOPED_TRACE(std::string(methodId(method)) + " level " + std::to_string(level) +
                             ": " + in.name);
                const Bytes packed = encodeOrDie(in.bytes, method, level);
                if (in.bytes.empty()) {
                    EXPECT_TRUE(packed.empty());
                    continue;
                }
                VectorSink out;
                const Status s = decode(method, packed, in.bytes.size(), out);
                ASSERT_TRUE(s.ok()) << "decode error " << static_cast<int>(s.error());
                EXPECT_TRUE(out.bytes == in.bytes);
            }
        }
    }
}

TEST(EncodeRoundTrip, SeveralMegabytesInManyBlocks) {
    Bytes big = test::textLike(1'500'000, 11);
    const Bytes bin = test::binaryLike(1'500'000, 12);
    big.insert(big.end(), bin.begin(), bin.end());
    for (auto [method, level] :
         {std::pair{Method::Lh5, 5}, std::pair{Method::Lh7, 1}, std::pair{Method::Lh7, 9}}) {
        SCOPED_TRACE(std::string(methodId(method)) + " level " + std::to_string(level));
        const Bytes packed = encodeOrDie(big, method, level);
        EXPECT_LT(packed.size(), big.size() / 2);
        VectorSink out;
        ASSERT_TRUE(decode(method, packed, big.size(), out).ok());
        EXPECT_TRUE(out.bytes == big);
    }
}

TEST(EncodeRatio, HigherLevelsAndLargerWindowsDoNotLoseOnText) {
    const Bytes text = test::textLike(400'000, 21);
    const std::size_t fast = encodeOrDie(text, Method::Lh5, 1).size();
    const std::size_t normal = encodeOrDie(text, Method::Lh5, 5).size();
    const std::size_t best5 = encodeOrDie(text, Method::Lh5, 9).size();
    const std::size_t best7 = encodeOrDie(text, Method::Lh7, 9).size();
    EXPECT_LT(normal, fast);
    EXPECT_LT(best5, normal);
    EXPECT_LE(best7, best5);
    // Random bytes grow only by the tables (a few bytes per block).
    const Bytes noise = test::randomBytes(200'000, 22);
    EXPECT_LT(encodeOrDie(noise, Method::Lh5, 5).size(), noise.size() + noise.size() / 100);
}

// Data that repeats at exactly the window: a random block of one window, over several pieces.
Bytes windowPeriodic(std::size_t window, std::size_t size, std::uint32_t seed) {
    const Bytes block = test::randomBytes(window, seed);
    Bytes out;
    while (out.size() < size) out.insert(out.end(), block.begin(), block.end());
    out.resize(size);
    return out;
}

TEST(EncodePieces, EachPieceSeesTheWindowBeforeIt) {
    // Every match lies at exactly the window's distance, also across the seams of the pieces:
    // a piece that started without the window before it would spend a window of literals.
    for (auto [method, window] : {std::pair{Method::Lh5, 8192u}, std::pair{Method::Lh6, 32768u},
                                  std::pair{Method::Lh7, 65536u}}) {
        const Bytes data = windowPeriodic(window, 3 * kPieceBytes + 12345, 41);
        for (int level : {1, 5, 9}) {
            SCOPED_TRACE(std::string(methodId(method)) + " level " + std::to_string(level));
            const Bytes packed = encodeOrDie(data, method, level);
            EXPECT_LT(packed.size(), window + window / 8 + data.size() / 100);
            VectorSink out;
            ASSERT_TRUE(decode(method, packed, data.size(), out).ok());
            EXPECT_TRUE(out.bytes == data);
        }
    }
}

TEST(EncodePieces, BuffersLeftByEarlierPiecesChangeNothing) {
    // A thread keeps its parse's tables from piece to piece, and a caller passes the packed
    // bytes of joined pieces on as storage: neither may leave a trace in the next piece. Each
    // case runs on a thread of its own, so that the first piece finds nothing kept.
    const Bytes text = test::textLike(200'000, 45);
    const Bytes other = test::binaryLike(150'000, 46);
    const Bytes noise = test::randomBytes(100'000, 47);
    auto onNewThread = [](auto work) { std::thread(work).join(); };
    for (Method method : {Method::Lh5, Method::Lh7}) {
        for (int level : {1, 5, 9}) {
            SCOPED_TRACE(std::string(methodId(method)) + " level " + std::to_string(level));
            const EncoderOptions options{method, level};
            auto encodeText = [&](std::vector<std::uint8_t> storage) {
                auto piece = encodeScannedPiece(text, 0, true, options, scanPiece(text, 0, method),
                                                false, std::move(storage));
                EXPECT_TRUE(piece.ok());
                return piece ? *piece : EncodedPiece{};
            };
            EncodedPiece fresh;
            onNewThread([&] { fresh = encodeText({}); });
            // The text itself too: what it leaves in the tables would match if it were in reach.
            for (const Bytes* before : {&other, &noise, &text}) {
                // Storage full of other bytes, larger than the piece needs and far smaller.
                for (std::size_t size : {std::size_t{400'000}, std::size_t{100}}) {
                    onNewThread([&] {
                        EXPECT_TRUE(encodeScannedPiece(*before, 0, true, options,
                                                       scanPiece(*before, 0, method), false)
                                        .ok());
                        const EncodedPiece again =
                            encodeText(std::vector<std::uint8_t>(size, 0xA5));
                        EXPECT_EQ(again.bits, fresh.bits);
                        EXPECT_EQ(again.bytes, fresh.bytes);
                    });
                }
            }
        }
    }
}

// The matches of a greedy parse: a search at each position, the positions inside a match
// inserted.
std::vector<Match> greedyMatches(std::span<const std::uint8_t> input, unsigned window,
                                 HashChainTables& tables) {
    HashChainFinder finder(input, window, 48, 128, 2560, 4, tables);
    std::vector<Match> matches;
    for (std::size_t pos = 0; pos < input.size();) {
        const Match m = finder.findAndInsert(pos);
        matches.push_back(m);
        const std::size_t next = pos + (m.length != 0 ? m.length : 1);
        finder.insertRange(pos + 1, next);
        pos = next;
    }
    return matches;
}

TEST(EncodeFinder, TablesLeftByAnotherFinderChangeNoMatch) {
    // The chains' tables are not cleared between finders: what one leaves must be out of the
    // next one's reach. A search that reached it would find other matches or read outside the
    // input (which the sanitizers catch).
    const Bytes text = test::textLike(100'000, 48);
    const Bytes longer = test::textLike(300'000, 49);
    const Bytes shorter = test::binaryLike(3'000, 50);
    for (unsigned window : {8192u, 32768u, 65536u}) {
        SCOPED_TRACE("window " + std::to_string(window));
        HashChainTables fresh;
        const std::vector<Match> expected = greedyMatches(text, window, fresh);
        HashChainTables kept;
        for (const Bytes* before : {&text, &longer, &shorter, &text}) {
            greedyMatches(*before, window, kept);
            const std::vector<Match> got = greedyMatches(text, window, kept);
            ASSERT_EQ(got.size(), expected.size());
            for (std::size_t i = 0; i < got.size(); ++i) {
                ASSERT_EQ(got[i].length, expected[i].length) << "match " << i;
                ASSERT_EQ(got[i].distance, expected[i].distance) << "match " << i;
            }
        }
    }
}

TEST(EncodePieces, OnlyPiecesWithoutRepeatsAreLeftUnparsed) {
    const Bytes noise = test::randomBytes(200'000, 42);
    const Bytes text = test::textLike(200'000, 43);
    const Bytes periodic = windowPeriodic(8192, 200'000, 44);
    // Noise of 128 byte values: no repeats worth a parse, yet its literals shrink.
    Bytes skewed = noise;
    for (auto& b : skewed) b &= 0x7F;
    struct Case {
        const Bytes* bytes;
        bool unparsed;
        bool incompressible;
    };
    for (auto [bytes, unparsed, incompressible] :
         {Case{&noise, true, true}, Case{&skewed, true, false}, Case{&text, false, false},
          Case{&periodic, false, false}}) {
        const PieceScan scan = scanPiece(*bytes, 0, Method::Lh5);
        EXPECT_EQ(scan.unparsed, unparsed);
        EXPECT_EQ(scan.incompressible(bytes->size()), incompressible);
        auto piece = encodePiece(*bytes, 0, true, {Method::Lh5, 5});
        ASSERT_TRUE(piece.ok());
        EXPECT_EQ(piece->unparsed, unparsed);
        if (unparsed) {
            EXPECT_LT(piece->unparsedRepeats * 256, bytes->size());
            EXPECT_EQ(piece->bits, scan.literalBits);
        }
        // Always a whole stream of its own, whichever way it was written.
        EXPECT_LE(piece->bytes.size() * 8 - piece->bits, 7u);
        VectorSink out;
        ASSERT_TRUE(decode(Method::Lh5, piece->bytes, bytes->size(), out).ok());
        EXPECT_TRUE(out.bytes == *bytes);
        // Its length alone, found without writing it, is the length written, at every level.
        const PieceScan scan7 = scanPiece(*bytes, 0, Method::Lh7);
        for (int level : {1, 5, 9}) {
            auto written = encodeScannedPiece(*bytes, 0, true, {Method::Lh7, level}, scan7, false);
            auto counted = encodeScannedPiece(*bytes, 0, true, {Method::Lh7, level}, scan7, true);
            ASSERT_TRUE(written.ok() && counted.ok());
            EXPECT_EQ(counted->bits, written->bits) << level;
            EXPECT_TRUE(counted->bytes.empty());
        }
    }
    // Parsing can be asked for: noise then takes the parser's way and decodes the same.
    auto parsed = encodePiece(noise, 0, true, {Method::Lh5, 5}, false);
    ASSERT_TRUE(parsed.ok());
    EXPECT_FALSE(parsed->unparsed);
}

// A piece of noise with a copy of 15 earlier bytes every `apart` bytes, at odd or even
// distances up to 2,433.
Bytes noiseWithCopies(std::size_t apart, std::uint32_t parity) {
    Bytes data = test::randomBytes(kPieceBytes, 50 + parity);
    std::uint32_t seed = 60 + parity;
    for (std::size_t at = 3000; at + 15 <= data.size(); at += apart) {
        seed = seed * 1103515245u + 12345u;
        const std::size_t distance = 2 * (16 + (seed >> 16) % 1200) + parity;
        std::copy_n(data.begin() + static_cast<std::ptrdiff_t>(at - distance), 15,
                    data.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return data;
}

TEST(EncodePieces, TheScanSeesShortRepeatsAtOddAndEvenDistances) {
    for (Method method : {Method::Lh5, Method::Lh7}) {
        for (std::uint32_t parity : {0u, 1u}) {
            SCOPED_TRACE(std::string(methodId(method)) + (parity ? " odd" : " even"));
            // Three times the share of repeats that makes the scan parse: missing those at
            // every odd (or every even) distance would leave it unparsed.
            EXPECT_FALSE(scanPiece(noiseWithCopies(2000, parity), 0, method).unparsed);
            // Under that share the piece is left unparsed, and the scan tells how much of it
            // it saw in repeats: nearly all (a slot is sometimes taken by other bytes).
            const PieceScan sparse = scanPiece(noiseWithCopies(8000, parity), 0, method);
            const std::size_t copied = 15 * ((kPieceBytes - 3000 - 15) / 8000 + 1);
            EXPECT_TRUE(sparse.unparsed);
            EXPECT_GE(sparse.repeats, copied * 8 / 10);
            EXPECT_LE(sparse.repeats, copied * 11 / 10);
        }
    }
}

TEST(EncodePieces, ASmallFileThatItsLiteralsShrinkShrinks) {
    // Short text, where a few 3-byte matches may cost more than they save.
    for (std::size_t size : {40u, 60u, 100u, 200u, 400u}) {
        for (std::uint32_t seed = 0; seed < 40; ++seed) {
            SCOPED_TRACE(std::to_string(size) + " bytes, seed " + std::to_string(seed));
            const Bytes text = test::textLike(size, 70 + seed);
            const LhParams params = lhParams(Method::Lh5);
            auto piece = encodePiece(text, 0, true, {Method::Lh5, 5});
            ASSERT_TRUE(piece.ok());
            const std::size_t literal = literalBlockBits(text, params);
            if (literal < 8 * size) {
                EXPECT_LT(piece->bits, 8 * size);
            }
            VectorSink out;
            ASSERT_TRUE(decode(Method::Lh5, piece->bytes, text.size(), out).ok());
            EXPECT_TRUE(out.bytes == text);
        }
    }
}

// A randomised set: noise, text, programs, data repeating at every method's window and just
// off it, and mixtures of them, at sizes across the piece boundary.
TEST(EncodeRatio, BestIsNeverLargerThanTheDefault) {
    std::uint32_t seed = 1000;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
    for (int round = 0; round < 14; ++round) {
        const std::size_t size = 1000 + next() % (round < 10 ? 200'000 : 1'200'000);
        Bytes data;
        while (data.size() < size) {
            Bytes part;
            const std::size_t partSize = 500 + next() % 100'000;
            switch (next() % 6) {
                case 0:
                    part = test::randomBytes(partSize, next());
                    break;
                case 1:
                    part = test::textLike(partSize, next());
                    break;
                case 2:
                    part = test::binaryLike(partSize, next());
                    break;
                default: {
                    const std::size_t windows[] = {8192, 32768, 65536};
                    const int off = static_cast<int>(next() % 3) - 1;
                    part = windowPeriodic(windows[next() % 3] + static_cast<std::size_t>(off),
                                          partSize + 70'000, next());
                }
            }
            data.insert(data.end(), part.begin(), part.end());
        }
        data.resize(size);
        for (Method method : {Method::Lh5, Method::Lh6, Method::Lh7}) {
            SCOPED_TRACE(std::string(methodId(method)) + " round " + std::to_string(round));
            const std::size_t normal = encodeOrDie(data, method, 5).size();
            EXPECT_LE(encodeOrDie(data, method, 9).size(), normal);
            EXPECT_LE(encodeOrDie(data, method, 8).size(), normal);
        }
    }
}

// Stops the encoder once more than `limit` bytes arrived, as the archive writer does when a
// stream would not shrink.
class LimitSink final : public OutputSink {
  public:
    explicit LimitSink(std::size_t limit) : limit_(limit) {}
    Status write(std::span<const std::uint8_t> data) override {
        received += data.size();
        ++calls;
        if (received > limit_) return Error::Aborted;
        return {};
    }
    std::size_t received = 0;
    int calls = 0;

  private:
    std::size_t limit_;
};

TEST(EncodeSink, AnErrorStopsTheEncoderAndIsReturned) {
    const Bytes noise = test::randomBytes(4 * kPieceBytes, 31);
    for (int level : {1, 5, 9}) {
        SCOPED_TRACE(level);
        LimitSink sink(100'000);
        const Status s = encode(noise, {Method::Lh5, level}, sink);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error(), Error::Aborted);
        // It stopped at the piece that crossed the limit instead of encoding everything.
        EXPECT_EQ(sink.calls, 1);
        const std::size_t piece = pieceBytes({Method::Lh5, level});
        EXPECT_LT(sink.received, piece + piece / 16);
    }
}

TEST(EncodeErrors, OnlyTheLhMethodsAreWritten) {
    const Bytes data(100, 'q');
    for (Method m : {Method::Lh0, Method::Lh1, Method::Lh4, Method::Lhd, Method::Unknown}) {
        VectorSink sink;
        const Status s = encode(data, {m, 5}, sink);
        ASSERT_FALSE(s.ok());
        EXPECT_EQ(s.error(), Error::UnsupportedMethod);
        EXPECT_TRUE(sink.bytes.empty());
    }
}

std::uint64_t kraftSum(const std::vector<std::uint8_t>& lengths) {
    std::uint64_t sum = 0;
    for (std::uint8_t len : lengths) {
        if (len != 0) sum += std::uint64_t{1} << (kMaxCodeLength - len);
    }
    return sum;
}

TEST(HuffmanBuilder, LengthsAreCompleteAndLimited) {
    struct Case {
        std::string name;
        std::vector<std::uint32_t> freqs;
        unsigned maxLength;
    };
    std::vector<Case> cases;
    std::vector<std::uint32_t> fib{1, 1};
    while (fib.size() < 40) fib.push_back(fib[fib.size() - 1] + fib[fib.size() - 2]);
    cases.push_back({"fibonacci 40 (depth 39 unlimited)", fib, 16});
    cases.push_back(
        {"fibonacci 19 into 5 bits", std::vector<std::uint32_t>(fib.begin(), fib.begin() + 19), 5});
    std::vector<std::uint32_t> doubling;
    for (unsigned i = 0; i < 32; ++i) doubling.push_back(1u << (i % 31));
    cases.push_back({"powers of two", doubling, 16});
    std::vector<std::uint32_t> oneHuge(510, 1);
    oneHuge[300] = 4'000'000'000u;
    cases.push_back({"one huge among 510", oneHuge, 16});
    cases.push_back({"equal 510", std::vector<std::uint32_t>(510, 7), 16});
    std::vector<std::uint32_t> sparse(510, 0);
    sparse[3] = 9;
    sparse[509] = 1;
    cases.push_back({"two used of 510", sparse, 16});
    std::vector<std::uint32_t> wide(1000);
    for (std::size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<std::uint32_t>(i % 97);
    cases.push_back({"1000 symbols, some unused", wide, 16});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::uint8_t> lengths(c.freqs.size());
        buildCodeLengths(c.freqs, lengths, c.maxLength);
        for (std::size_t s = 0; s < lengths.size(); ++s) {
            EXPECT_EQ(lengths[s] == 0, c.freqs[s] == 0) << s;
            EXPECT_LE(lengths[s], c.maxLength) << s;
        }
        EXPECT_EQ(kraftSum(lengths), std::uint64_t{1} << kMaxCodeLength);
        // More frequent symbols never get longer codes.
        for (std::size_t a = 0; a < lengths.size(); ++a) {
            for (std::size_t b = 0; b < lengths.size(); ++b) {
                if (c.freqs[a] > c.freqs[b] && c.freqs[b] != 0) {
                    EXPECT_LE(lengths[a], lengths[b]);
                }
            }
        }
    }
}

// Literals drawn from `alphabet` bytes starting at `first`, with a match now and then.
std::vector<LzToken> tokenRun(std::size_t count, std::uint8_t first, unsigned alphabet,
                              std::uint32_t seed) {
    std::vector<LzToken> tokens;
    for (std::size_t i = 0; i < count; ++i) {
        seed = seed * 1103515245u + 12345u;
        const unsigned r = seed >> 16;
        tokens.push_back(r % 8 == 0
                             ? matchToken(3 + r % 40, 1 + (r >> 3) % 60000)
                             : literalToken(static_cast<std::uint8_t>(first + r % alphabet)));
    }
    return tokens;
}

std::size_t splitBits(std::span<const LzToken> tokens, const std::vector<std::size_t>& ends) {
    const LhParams params = lhParams(Method::Lh7);
    std::size_t bits = 0;
    std::size_t from = 0;
    for (std::size_t end : ends) {
        bits += blockBits(tokens.subspan(from, end - from), params);
        from = end;
    }
    return bits;
}

TEST(BlockSplit, BlocksCoverTheRunWithinTheLimitAndCostNoMoreThanOne) {
    // Sizes around the grid's steps and the block limit.
    for (std::size_t n : {1u, 300u, 5000u, 65535u, 65536u, 300000u}) {
        SCOPED_TRACE(n);
        std::vector<LzToken> tokens = tokenRun(n / 2, 'a', 20, 7);
        const std::vector<LzToken> other = tokenRun(n - n / 2, 0x80, 100, 8);
        tokens.insert(tokens.end(), other.begin(), other.end());
        const std::vector<std::size_t> ends = cheapestBlockEnds(tokens, lhParams(Method::Lh7));
        ASSERT_FALSE(ends.empty());
        EXPECT_EQ(ends.back(), n);
        std::size_t from = 0;
        for (std::size_t end : ends) {
            EXPECT_GT(end, from);
            EXPECT_LE(end - from, kMaxBlockCodes);
            from = end;
        }
        if (n <= kMaxBlockCodes) {
            EXPECT_LE(splitBits(tokens, ends), splitBits(tokens, {n}));
        }
    }
}

TEST(BlockSplit, ABoundaryFallsWhereTheStatisticsChange) {
    // Off the grid (2048 tokens for a run this long): found by moving the boundary.
    std::vector<LzToken> tokens = tokenRun(20000, 'a', 16, 9);
    const std::vector<LzToken> other = tokenRun(20000, 0x80, 16, 10);
    tokens.insert(tokens.end(), other.begin(), other.end());
    const std::vector<std::size_t> ends = cheapestBlockEnds(tokens, lhParams(Method::Lh7));
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_NEAR(static_cast<double>(ends[0]), 20000.0, 16.0);
}

TEST(BlockSplit, ShortStretchesOfOtherStatisticsGetBlocksOfTheirOwn) {
    // As a program's tables do: runs of a few hundred tokens, finer than the grid of a run this
    // long (512 tokens or more), each worth its own tables.
    std::vector<LzToken> tokens = tokenRun(100000, 'a', 16, 11);
    std::vector<std::size_t> changes;
    for (std::uint32_t k = 0; k < 12; ++k) {
        changes.push_back(tokens.size());
        const std::vector<LzToken> run =
            tokenRun(600 + 100 * k, k % 2 == 0 ? 0x80 : 'a', 16, 12 + k);
        tokens.insert(tokens.end(), run.begin(), run.end());
    }
    changes.push_back(tokens.size());
    const std::vector<LzToken> rest = tokenRun(50000, 0x80, 16, 30);
    tokens.insert(tokens.end(), rest.begin(), rest.end());
    const std::vector<std::size_t> ends = cheapestBlockEnds(tokens, lhParams(Method::Lh7));
    for (std::size_t change : changes) {
        SCOPED_TRACE(change);
        const auto near = std::lower_bound(ends.begin(), ends.end(), change - 32);
        ASSERT_NE(near, ends.end());
        EXPECT_LE(*near, change + 32);
    }
}

TEST(BlockSplit, HalvesComeWithTheCountsOfTheirOwnTokens) {
    // Four kinds of statistics in a full run: the halving goes several levels deep, and each
    // block's counts are added up from the smallest halves.
    std::vector<LzToken> tokens;
    for (std::uint32_t part = 0; part < 4; ++part) {
        const std::vector<LzToken> run =
            tokenRun(part < 3 ? 16384 : 16383, static_cast<std::uint8_t>(0x40 * part),
                     part % 2 == 0 ? 12 : 60, 20 + part);
        tokens.insert(tokens.end(), run.begin(), run.end());
    }
    ASSERT_EQ(tokens.size(), kMaxBlockCodes);
    for (bool last : {false, true}) {
        std::size_t from = 0;
        std::size_t blocks = 0;
        std::size_t lastBlocks = 0;
        const Status s = emitSplit(
            tokens, last, lhParams(Method::Lh5), 1024,
            [&](std::span<const LzToken> block, const Frequencies& counts, bool end) -> Status {
                EXPECT_EQ(block.data(), tokens.data() + from);
                const Frequencies own = countSymbols(block);
                EXPECT_TRUE(counts.c == own.c && counts.p == own.p);
                from += block.size();
                ++blocks;
                if (end) ++lastBlocks;
                return {};
            });
        ASSERT_TRUE(s.ok());
        EXPECT_EQ(from, tokens.size());
        EXPECT_GE(blocks, 4u);
        EXPECT_EQ(lastBlocks, last ? 1u : 0u);
    }
}

TEST(BlockWriter, TheSmallestCCodeIsCountedExactlyShrinksTheBlockAndReadsBack) {
    // Counts falling off geometrically over every literal and length: the Huffman code goes
    // deep, and spelling its long lengths in the table costs more than a shorter limit loses.
    std::vector<LzToken> tokens;
    Bytes expected;
    auto count = [](unsigned rank) {
        return std::max(1u, static_cast<unsigned>(500 * std::pow(0.97, rank)));
    };
    for (unsigned b = 0; b < 256; ++b) {
        for (unsigned k = 0; k < count(b); ++k) {
            tokens.push_back(literalToken(static_cast<std::uint8_t>(b)));
            expected.push_back(static_cast<std::uint8_t>(b));
        }
    }
    for (unsigned length = kMinMatch; length <= kMaxMatch; ++length) {
        for (unsigned k = 0; k < count(length); ++k) {
            const unsigned distance = 1 + (k * 7919) % 8000;
            tokens.push_back(matchToken(length, distance));
            for (unsigned i = 0; i < length; ++i)
                expected.push_back(expected[expected.size() - distance]);
        }
    }
    ASSERT_LE(tokens.size(), kMaxBlockCodes);
    const LhParams params = lhParams(Method::Lh7);
    std::array<std::size_t, 2> bits{};
    for (CCode choice : {CCode::Huffman, CCode::Smallest}) {
        SCOPED_TRACE(choice == CCode::Huffman ? "Huffman" : "smallest");
        BitWriter out;
        writeBlock(tokens, params, out, choice);
        bits[choice == CCode::Smallest] = out.bitCount();
        EXPECT_EQ(out.bitCount(), blockBits(tokens, params, choice));
        out.finish();
        VectorSink decoded;
        ASSERT_TRUE(decode(Method::Lh7, out.take(), expected.size(), decoded).ok());
        EXPECT_TRUE(decoded.bytes == expected);
    }
    EXPECT_LT(bits[1], bits[0]);
}

TEST(HuffmanBuilder, CanonicalCodesGoByLengthThenSymbol) {
    const std::vector<std::uint8_t> lengths{3, 0, 2, 4, 2, 4, 0, 2};
    std::vector<std::uint16_t> codes(lengths.size());
    buildCanonicalCodes(lengths, codes);
    const std::vector<std::uint16_t> expected{0b110, 0, 0b00, 0b1110, 0b01, 0b1111, 0, 0b10};
    EXPECT_EQ(codes, expected);
}

}  // namespace
}  // namespace lha
