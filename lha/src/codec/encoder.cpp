// lha::encode: picks the parser for the level and turns its blocks into the packed stream.
#include "codec/encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "codec/big_endian.h"
#include "codec/bit_writer.h"
#include "codec/lazy_parser.h"
#include "codec/lh_block_writer.h"
#include "codec/lz_token.h"
#include "codec/match_length.h"
#include "codec/optimal_parser.h"

namespace lha {
namespace {

// Chains of five-byte groups, plus the nearest 4- and 3-byte matches: a search steps over no
// candidate that could give only four bytes. Level 5 is tuned to stay at or below jlha's -lh5-
// size on text and programs; looking ahead only past matches under six bytes, and with a
// quarter chain past those of four, is no larger there than looking ahead past longer ones,
// and faster.
LazySettings lazySettings(int level) {
    switch (level) {
        case 1:
            return {.maxChain = 4,
                    .niceLength = 16,
                    .insertLimit = 16,
                    .tooFarFor3 = 2048,
                    .lazy = false,
                    .goodLength = 8,
                    .maxLazy = 16,
                    .blockCodes = 16384,
                    .minBlockCodes = kMaxBlockCodes};
        case 2:
            return {.maxChain = 8,
                    .niceLength = 32,
                    .insertLimit = 32,
                    .tooFarFor3 = 2048,
                    .lazy = false,
                    .goodLength = 8,
                    .maxLazy = 32,
                    .blockCodes = 32768,
                    .minBlockCodes = kMaxBlockCodes};
        case 3:
            return {.maxChain = 12,
                    .niceLength = 64,
                    .insertLimit = 64,
                    .tooFarFor3 = 2560,
                    .lazy = true,
                    .goodLength = 8,
                    .maxLazy = 16,
                    .blockCodes = kMaxBlockCodes,
                    .minBlockCodes = 2048};
        case 4:
            return {.maxChain = 28,
                    .niceLength = 128,
                    .insertLimit = 256,
                    .tooFarFor3 = 2560,
                    .lazy = true,
                    .goodLength = 8,
                    .maxLazy = 32,
                    .blockCodes = kMaxBlockCodes,
                    .minBlockCodes = 1024};
        case 6:
            return {.maxChain = 112,
                    .niceLength = 256,
                    .insertLimit = 256,
                    .tooFarFor3 = 2560,
                    .lazy = true,
                    .goodLength = 16,
                    .maxLazy = 64,
                    .blockCodes = kMaxBlockCodes,
                    .minBlockCodes = 1024};
        case 7:
            return {.maxChain = 384,
                    .niceLength = 256,
                    .insertLimit = 256,
                    .tooFarFor3 = 2560,
                    .lazy = true,
                    .goodLength = 32,
                    .maxLazy = 256,
                    .blockCodes = kMaxBlockCodes,
                    .minBlockCodes = 1024};
        default:
            return {.maxChain = 48,
                    .niceLength = 128,
                    .insertLimit = 256,
                    .tooFarFor3 = 2560,
                    .lazy = true,
                    .goodLength = 4,
                    .maxLazy = 6,
                    .blockCodes = kMaxBlockCodes,
                    .minBlockCodes = 1024};
    }
}

// Level 8: one pass priced with the previous stretch's statistics. Level 9 searches deeper and
// parses each stretch up to six times, each pass priced with the codes of the one before, as
// long as that shrinks it, and twice more from rough prices, keeping the smaller; then each
// block once more with the codes it is written with. A piece's first stretch starts from the
// prices of the 16 KiB before it.
OptimalSettings optimalSettings(int level) {
    if (level == 8)
        return {.depth = 8,
                .niceLength = 32,
                .passes = 1,
                .freshPasses = 0,
                .blockBytes = 65000,
                .reparse = false,
                .warmBytes = 0};
    return {.depth = 64,
            .niceLength = 256,
            .passes = 6,
            .freshPasses = 2,
            .blockBytes = 32768,
            .reparse = true,
            .warmBytes = 16384};
}

// jlha (Debian's jlha-utils) loses the final match of some streams: 300 equal bytes as -lh5-
// come back as 257 bytes, 70,000 zeros as -lh6- as 69,889. Found by experiment on some 3,400
// streams of every method, made to end in every bit alignment: each loss had a match as the
// final code, with all of its bits inside the last byte and no padding bits after it (most,
// not all, such streams failed); no stream whose final code was a literal lost anything, and
// padding cannot help (other readers reject a trailing byte). So our streams always end with
// a literal: a final match gives up its last byte (a 3-byte match becomes three literals).
// Returns the tokens to write in place of `tokens`, which end at the end of `input`.
std::span<const LzToken> endWithLiteral(std::span<const LzToken> tokens,
                                        std::span<const std::uint8_t> input,
                                        std::vector<LzToken>& scratch) {
    const LzToken last = tokens.back();
    if (last.symbol < 256) return tokens;
    scratch.assign(tokens.begin(), tokens.end() - 1);
    const unsigned length = last.symbol - kLengthSymbolBase;
    const std::size_t end = input.size();
    if (length > kMinMatch) {
        scratch.push_back(matchToken(length - 1, last.offset + 1u));
        scratch.push_back(literalToken(input[end - 1]));
    } else {
        for (std::size_t i = end - length; i < end; ++i) scratch.push_back(literalToken(input[i]));
    }
    return scratch;
}

// Bytes inside the repeats that probes of a table of three-byte hashes find in
// view[history, end) (matches of four bytes or more within the window, of three within
// kNearFor3, which is where the parsers take 3-byte matches); the history is indexed first.
// Fast and blind to most matches but the latest of each kind: it only tells data with repeats
// from data with (almost) none.
constexpr unsigned kNearFor3 = 2560;

// Beyond this many bytes only every fourth position is indexed and every third asked, about a
// gigabyte a second: the steps share no factor, so that a repeat of 4 * 3 + 3 bytes or more
// always shows, at a position asked where its earlier copy is indexed, and shorter ones often
// do. Within it every position is both: the few repeats of a small file, where a table's bytes
// weigh most, decide whether packing it pays.
constexpr std::size_t kScanEveryPositionUpTo = 16384;

struct Repeats {
    std::uint64_t bytes = 0;      // in every repeat found
    std::uint64_t longBytes = 0;  // in those of four bytes or more
};

// quickRepeats() with the steps, and the table of `bits` bits, it chose.
template <unsigned kIndexStep, unsigned kProbeStep>
Repeats scanRepeats(std::span<const std::uint8_t> view, std::size_t history, unsigned window,
                    std::uint64_t enough, unsigned bits) {
    // By hash: (latest position + 1) << 32 | its four bytes. Keeping the bytes beside the
    // position answers "same three bytes?" without a load from the far position, which on
    // noise is nearly every probe.
    // Kept by each thread from piece to piece: a table allocated for every piece costs the
    // threads of one process each other's time in the kernel's memory-map lock.
    static thread_local std::vector<std::uint64_t> table;
    table.assign(std::size_t{1} << bits, 0);
    std::uint64_t* latest = table.data();
    const std::uint8_t* d = view.data();
    const std::size_t n = view.size();
    const unsigned shift = 32 - bits;
    auto four = [d](std::size_t pos) {
        std::uint32_t v;
        std::memcpy(&v, d + pos, 4);
        return v;
    };
    auto slotOf = [shift](std::uint32_t v) { return ((v & 0xFFFFFFu) * 2654435761u) >> shift; };
    auto index = [&](std::size_t pos) {
        const std::uint32_t v = four(pos);
        latest[slotOf(v)] = (static_cast<std::uint64_t>(pos + 1) << 32) | v;
    };
    auto indexedFrom = [](std::size_t pos) {
        return (pos + kIndexStep - 1) / kIndexStep * kIndexStep;
    };
    for (std::size_t q = 0; q < history && q + 4 <= n; q += kIndexStep) index(q);
    auto askedFrom = [](std::size_t pos) {
        return (pos + kProbeStep - 1) / kProbeStep * kProbeStep;
    };
    // Whether the slot of the three bytes at `pos` holds the same three (an empty one, zeros).
    auto alike = [&](std::size_t pos) {
        const std::uint32_t here = four(pos);
        return ((static_cast<std::uint32_t>(latest[slotOf(here)]) ^ here) & 0xFFFFFFu) == 0;
    };
    Repeats covered;
    std::size_t counted = history;  // the bytes before it are in a repeat already counted
    // The positions asked are multiples of kProbeStep, those indexed of kIndexStep.
    std::size_t pos = askedFrom(history);
    std::size_t nextIndexed = indexedFrom(history);
    while (pos + 4 <= n) {
        if constexpr (kIndexStep == 4 && kProbeStep == 3) {
            // Where both steps' pattern starts again, 12 bytes at a time while no slot holds
            // bytes alike: positions 0, 3, 6 and 9 asked, 0, 4 and 8 indexed after the one
            // before them is asked. At bytes alike the loop below takes over at that position,
            // asking it again, as if it had done everything before.
            while (pos % 12 == 0 && nextIndexed == pos && pos + 16 <= n) {
                if (alike(pos)) break;
                index(pos);
                nextIndexed = pos + 4;
                if (alike(pos + 3)) {
                    pos += 3;
                    break;
                }
                index(pos + 4);
                nextIndexed = pos + 8;
                if (alike(pos + 6)) {
                    pos += 6;
                    break;
                }
                index(pos + 8);
                nextIndexed = pos + 12;
                if (alike(pos + 9)) {
                    pos += 9;
                    break;
                }
                pos += 12;
            }
        }
        const std::uint32_t here = four(pos);
        const std::uint64_t seen = latest[slotOf(here)];
        // Indexed after this position is asked, before the next one is.
        if (nextIndexed < pos + kProbeStep && nextIndexed + 4 <= n) {
            index(nextIndexed);
            nextIndexed += kIndexStep;
        }
        const std::uint32_t diff = static_cast<std::uint32_t>(seen) ^ here;
        // An empty slot is position 0 and fails the distance tests.
        if ((diff & 0xFFFFFFu) != 0 || seen == 0) [[likely]] {
            pos += kProbeStep;
            continue;
        }
        const std::size_t source = (seen >> 32) - 1;
        const std::size_t distance = pos - source;
        if ((diff == 0 && distance - 1 < window) || distance - 1 < kNearFor3) {
            const auto limit = static_cast<unsigned>(std::min<std::size_t>(kMaxMatch, n - pos));
            const unsigned ahead = matchLength(d + source, d + pos, limit);
            // The repeat may have begun up to both steps before: no earlier position of it
            // was asked where its copy was indexed.
            unsigned back = 0;
            while (back + 1 < kIndexStep * kProbeStep && pos - back > counted && source > back &&
                   d[pos - back - 1] == d[source - back - 1]) {
                ++back;
            }
            const unsigned len = back + ahead;
            covered.bytes += len;
            if (len >= 4) covered.longBytes += len;
            if (covered.bytes >= enough) break;
            counted = pos + (ahead > 0 ? ahead : 1);
            pos = askedFrom(counted);
            nextIndexed = std::max(nextIndexed, indexedFrom(counted));
        } else {
            pos += kProbeStep;
        }
    }
    return covered;
}

// Stops once `enough` bytes are found in repeats.
Repeats quickRepeats(std::span<const std::uint8_t> view, std::size_t history, unsigned window,
                     std::uint64_t enough) {
    const std::size_t n = view.size();
    if (n < 4) return {};
    // Every position: few enough collisions to lose hardly any repeat, in a table no larger
    // than the view needs (a small file is one small piece). Sparse: slots for twice the
    // positions indexed in a window, so that most stay until the window has passed them, and
    // the 8 KiB window's table stays in the nearest cache.
    if (n - history <= kScanEveryPositionUpTo) {
        const auto bits = static_cast<unsigned>(std::min<std::size_t>(15, std::bit_width(n) + 3));
        return scanRepeats<1, 1>(view, history, window, enough, bits);
    }
    const auto bits = static_cast<unsigned>(std::bit_width(window / 4));
    return scanRepeats<4, 3>(view, history, window, enough, bits);
}

// The length of view[history, end) as literalPiece() writes it, in bits.
std::uint64_t literalBits(std::span<const std::uint8_t> view, std::size_t history,
                          const LhParams& params) {
    std::uint64_t bits = 0;
    for (std::size_t at = history; at < view.size(); at += kMaxBlockCodes) {
        const std::size_t count = std::min<std::size_t>(kMaxBlockCodes, view.size() - at);
        bits += literalBlockBits(view.subspan(at, count), params);
    }
    return bits;
}

// view[history, end) as blocks of literals only.
EncodedPiece literalPiece(std::span<const std::uint8_t> view, std::size_t history,
                          const LhParams& params, std::vector<std::uint8_t>&& storage) {
    BitWriter bits(std::move(storage));
    bits.reserve(view.size() - history + 4096);
    std::vector<LzToken> tokens;
    tokens.reserve(kMaxBlockCodes);
    for (std::size_t at = history; at < view.size();) {
        const std::size_t count = std::min<std::size_t>(kMaxBlockCodes, view.size() - at);
        tokens.clear();
        for (std::size_t i = 0; i < count; ++i) tokens.push_back(literalToken(view[at + i]));
        writeBlock(tokens, params, bits);
        at += count;
    }
    EncodedPiece piece;
    piece.bits = bits.bitCount();
    bits.finish();
    piece.bytes = bits.take();
    piece.unparsed = true;
    return piece;
}

// The fast levels keep their parse's buffers on each thread from piece to piece.
LazyScratch& threadScratch() {
    static thread_local LazyScratch kept;
    return kept;
}

Result<EncodedPiece> parsedPiece(std::span<const std::uint8_t> view, std::size_t history, bool last,
                                 const LhParams& params, int level, bool sizeOnly,
                                 std::vector<std::uint8_t>&& storage, LazyScratch& lazy) {
    BitWriter bits(std::move(storage));
    // Room for what the least compressible piece that is parsed packs to, so that the bytes
    // never move; only what is written is touched.
    if (!sizeOnly) bits.reserve(view.size() - history + (view.size() - history) / 8 + 4096);
    std::uint64_t counted = 0;
    std::vector<LzToken> scratch;
    // Level 9 spends the time to choose each written block's C code by its size with the table.
    const CCode cCode = level >= 9 ? CCode::Smallest : CCode::Huffman;
    auto put = [&](std::span<const LzToken> tokens, const Frequencies& counts) {
        if (sizeOnly)
            counted += blockBits(counts, tokens.size(), params, cCode);
        else
            writeBlock(tokens, counts, params, bits, cCode);
    };
    const BlockEmitter emit = [&](std::span<const LzToken> tokens, bool end) -> Status {
        if (end && last) tokens = endWithLiteral(tokens, view, scratch);
        while (tokens.size() > kMaxBlockCodes) {
            put(tokens.first(kMaxBlockCodes), countSymbols(tokens.first(kMaxBlockCodes)));
            tokens = tokens.subspan(kMaxBlockCodes);
        }
        put(tokens, countSymbols(tokens));
        return {};
    };
    // The counts hold unless the final block's last match must become literals.
    const CountedEmitter emitCounted = [&](std::span<const LzToken> tokens,
                                           const Frequencies& counts, bool end) -> Status {
        if ((end && last && tokens.back().symbol >= 256) || tokens.size() > kMaxBlockCodes)
            return emit(tokens, end);
        put(tokens, counts);
        return {};
    };
    Status s = level >= 8
                   ? parseOptimal(view, history, params, optimalSettings(level), emit)
                   : parseLazy(view, history, params, lazySettings(level), emitCounted, lazy);
    if (!s) return s.error();
    EncodedPiece piece;
    if (sizeOnly) {
        piece.bits = counted;
        return piece;
    }
    piece.bits = bits.bitCount();
    bits.finish();
    piece.bytes = bits.take();
    return piece;
}

bool supported(Method method) {
    return method == Method::Lh5 || method == Method::Lh6 || method == Method::Lh7;
}

}  // namespace

std::size_t pieceBytes(const EncoderOptions& options) {
    return options.method == Method::Lh5 && options.level < 8 ? kPieceBytes / 2 : kPieceBytes;
}

std::uint64_t pieceCount(std::uint64_t size, const EncoderOptions& options) {
    const std::size_t piece = pieceBytes(options);
    return (size + piece - 1) / piece;
}

PieceRange pieceRange(std::uint64_t size, std::uint64_t index, const EncoderOptions& options) {
    const std::size_t piece = pieceBytes(options);
    PieceRange r;
    r.begin = std::min<std::uint64_t>(size, index * piece);
    r.end = std::min<std::uint64_t>(size, r.begin + piece);
    const std::uint64_t window = lhParams(options.method).windowSize;
    r.viewBegin = r.begin > window ? r.begin - window : 0;
    return r;
}

std::size_t maxPieceView(const EncoderOptions& options) {
    return pieceBytes(options) + lhParams(options.method).windowSize;
}

PieceScan scanPiece(std::span<const std::uint8_t> view, std::size_t history, Method method) {
    PieceScan scan;
    if (view.size() <= history || !supported(method)) return scan;
    const LhParams params = lhParams(method);
    const std::size_t length = view.size() - history;
    // Under one byte in 256 inside repeats: a parse could save almost nothing. Text and
    // programs show that many within their first few KiB.
    const Repeats repeats = quickRepeats(view, history, params.windowSize, (length + 255) / 256);
    if (repeats.bytes * 256 >= length) return scan;
    scan.unparsed = true;
    // A 3-byte match this rare would get a length code so long that it saves nothing.
    scan.repeats = repeats.longBytes;
    scan.literalBits = literalBits(view, history, params);
    return scan;
}

Result<EncodedPiece> encodeScannedPiece(std::span<const std::uint8_t> view, std::size_t history,
                                        bool last, const EncoderOptions& options,
                                        const PieceScan& scan, bool sizeOnly,
                                        std::vector<std::uint8_t> storage) {
    if (!supported(options.method)) return Error::UnsupportedMethod;
    if (view.size() <= history) return EncodedPiece{};
    const LhParams params = lhParams(options.method);
    const int level = std::clamp(options.level, 1, 9);
    if (scan.unparsed) {
        EncodedPiece piece;
        if (sizeOnly)
            piece.bits = scan.literalBits;
        else
            piece = literalPiece(view, history, params, std::move(storage));
        piece.unparsed = true;
        piece.unparsedRepeats = scan.repeats;
        return piece;
    }
    auto piece = parsedPiece(view, history, last, params, level, sizeOnly, std::move(storage),
                             threadScratch());
    if (piece && level >= 8) {
        // The bounded tree search can miss what the default's chains find: never larger. This
        // parse's buffers go at once, not kept beside the far larger ones of the tree search.
        LazyScratch compare;
        auto lazy = parsedPiece(view, history, last, params, 5, sizeOnly, {}, compare);
        if (lazy && lazy->bits < piece->bits) piece = std::move(lazy);
    }
    // The few short matches of a small file may cost more than they save: where they keep it
    // from shrinking, its literals may shrink it, and it must not be stored for want of them.
    // (Only then: pricing the literals of every small file would cost a tenth of its time.)
    const std::size_t length = view.size() - history;
    if (piece && length <= kScanEveryPositionUpTo && piece->bits >= 8 * length) {
        const std::uint64_t literal = literalBits(view, history, params);
        if (literal < piece->bits) {
            EncodedPiece literalOnly;
            if (sizeOnly)
                literalOnly.bits = literal;
            else
                literalOnly = literalPiece(view, history, params, {});
            literalOnly.unparsed = true;
            return literalOnly;
        }
    }
    return piece;
}

Result<EncodedPiece> encodePiece(std::span<const std::uint8_t> view, std::size_t history, bool last,
                                 const EncoderOptions& options, bool allowUnparsed) {
    const PieceScan scan = allowUnparsed ? scanPiece(view, history, options.method) : PieceScan{};
    return encodeScannedPiece(view, history, last, options, scan, false);
}

void PieceJoiner::append(const EncodedPiece& piece) {
    const std::size_t full = static_cast<std::size_t>(piece.bits / 8);
    const unsigned tail = static_cast<unsigned>(piece.bits % 8);
    const unsigned shift = pending_;
    if (shift == 0) {
        bytes_.insert(bytes_.end(), piece.bytes.begin(),
                      piece.bytes.begin() + static_cast<std::ptrdiff_t>(full));
    } else {
        const std::size_t at = bytes_.size();
        bytes_.resize(at + full);
        const std::uint8_t* in = piece.bytes.data();
        std::uint8_t* out = bytes_.data() + at;
        // Eight bytes at a time, as one big-endian word: the bits move right by `shift`.
        std::uint64_t carry = std::uint64_t{partial_} << 56;
        std::size_t i = 0;
        for (; i + 8 <= full; i += 8) {
            const std::uint64_t word = loadBigEndian64(in + i);
            storeBigEndian64(out + i, carry | (word >> shift));
            carry = word << (64 - shift);
        }
        auto carryByte = static_cast<std::uint8_t>(carry >> 56);
        for (; i < full; ++i) {
            const std::uint8_t b = in[i];
            out[i] = static_cast<std::uint8_t>(carryByte | (b >> shift));
            carryByte = static_cast<std::uint8_t>(b << (8 - shift));
        }
        partial_ = carryByte;
    }
    if (tail != 0) {
        const auto b = static_cast<std::uint8_t>(piece.bytes[full] & (0xFF << (8 - tail)));
        const auto joined = static_cast<std::uint8_t>(partial_ | (b >> shift));
        if (shift + tail >= 8) {
            bytes_.push_back(joined);
            partial_ = static_cast<std::uint8_t>(b << (8 - shift));
            pending_ = shift + tail - 8;
        } else {
            partial_ = joined;
            pending_ = shift + tail;
        }
    }
    bits_ += piece.bits;
}

void PieceJoiner::finish() {
    if (pending_ == 0) return;
    bytes_.push_back(partial_);
    partial_ = 0;
    pending_ = 0;
}

Status encode(std::span<const std::uint8_t> input, const EncoderOptions& options,
              OutputSink& sink) {
    if (!supported(options.method)) return Error::UnsupportedMethod;
    const std::uint64_t pieces = pieceCount(input.size(), options);
    PieceJoiner joiner;
    for (std::uint64_t i = 0; i < pieces; ++i) {
        const PieceRange r = pieceRange(input.size(), i, options);
        auto view = input.subspan(static_cast<std::size_t>(r.viewBegin),
                                  static_cast<std::size_t>(r.end - r.viewBegin));
        auto piece = encodePiece(view, static_cast<std::size_t>(r.begin - r.viewBegin),
                                 i + 1 == pieces, options);
        if (!piece) return piece.error();
        joiner.append(*piece);
        if (i + 1 == pieces) joiner.finish();
        Status s = sink.write(joiner.bytes());
        joiner.dropBytes();
        if (!s) return s;
    }
    return {};
}

}  // namespace lha
