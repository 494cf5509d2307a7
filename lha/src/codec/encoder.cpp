// lha::encode: picks the parser for the level and turns its blocks into the packed stream.
#include "codec/encoder.h"

#include <algorithm>
#include <vector>

#include "codec/bit_writer.h"
#include "codec/encoder_levels.h"
#include "codec/lh_block_writer.h"
#include "codec/lz_token.h"
#include "codec/repeat_scan.h"

namespace lha {
namespace {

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

// view[history, end) as blocks of literals only, `bits` long (literalBits()). Its room is
// reserved whole, with the room the block writer asks ahead of its last tokens (6 bytes for
// each of 2048), so that the bytes never move: an incompressible piece packs to a little more
// than its own size, and the room reserved for that alone doubled near the end. The blocks'
// codes are made in `tokens` (whatever it holds): the thread's parse keeps room for a block,
// which a fresh one for every piece would add to the thread's heap.
EncodedPiece literalPiece(std::span<const std::uint8_t> view, std::size_t history,
                          const LhParams& params, std::uint64_t bits,
                          std::vector<std::uint8_t>&& storage, std::vector<LzToken>& tokens) {
    BitWriter writer(std::move(storage));
    writer.reserve(static_cast<std::size_t>(bits / 8) + 2048 * 6 + 8);
    tokens.reserve(kMaxBlockCodes);
    for (std::size_t at = history; at < view.size();) {
        const std::size_t count = std::min<std::size_t>(kMaxBlockCodes, view.size() - at);
        tokens.clear();
        for (std::size_t i = 0; i < count; ++i) tokens.push_back(literalToken(view[at + i]));
        writeBlock(tokens, params, writer);
        at += count;
    }
    EncodedPiece piece;
    piece.bits = writer.bitCount();
    writer.finish();
    piece.bytes = writer.take();
    piece.unparsed = true;
    return piece;
}

// The room parsedPiece() reserves for a piece of `length` bytes.
std::size_t parsedRoom(std::size_t length) {
    return length + length / 8 + 4096;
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
    if (!sizeOnly) bits.reserve(parsedRoom(view.size() - history));
    std::uint64_t counted = 0;
    // The final block's codes, copied to end with a literal (endWithLiteral): kept by the thread,
    // as a fresh copy of up to a block's codes for every file would leave its room free in the
    // thread's heap after it.
    static thread_local std::vector<LzToken> scratch;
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

std::size_t maxPackedPiece(const EncoderOptions& options) {
    return parsedRoom(pieceBytes(options));
}

PieceScan scanPiece(std::span<const std::uint8_t> view, std::size_t history, Method method) {
    PieceScan scan;
    if (view.size() <= history || !supported(method)) return scan;
    const LhParams params = lhParams(method);
    const std::size_t length = view.size() - history;
    // Under one byte in 256 inside repeats: a parse could save almost nothing. Text and
    // programs show that many within their first few KiB.
    // The scan's table, kept by each thread from piece to piece (a table allocated for every
    // piece costs the threads of one process each other's time in the kernel's memory-map
    // lock). Not the finder's: the next finder takes on what the last one left in its tables.
    static thread_local std::vector<std::uint32_t> table;
    const Repeats repeats =
        quickRepeats(view, history, params.windowSize, (length + 255) / 256, table);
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
            piece = literalPiece(view, history, params, scan.literalBits, std::move(storage),
                                 threadScratch().tokens);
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
            else  // in the parse's room: the caller's storage goes on to the next piece
                literalOnly = literalPiece(view, history, params, literal, std::move(piece->bytes),
                                           threadScratch().tokens);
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
