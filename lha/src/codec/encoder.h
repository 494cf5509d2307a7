// Encoders for -lh5-, -lh6- and -lh7-.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "codec/method.h"
#include "codec/piece_joiner.h"
#include "codec/sink.h"
#include "common/error.h"

namespace lha {

struct EncoderOptions {
    Method method = Method::Lh5;  // Lh5, Lh6 or Lh7
    // 1..9, clamped. 1-2: greedy parsing over short hash chains (fastest); 3-7: lazy parsing
    // (one byte of look-ahead) over ever longer chains; 8-9: near-optimal parsing, a
    // shortest path through every match found in a binary tree, priced with the block's own
    // code statistics (9: two passes, deeper search). From level 3 on, block boundaries are
    // chosen by cost. Level 5, the default, writes -lh5- several times faster than the usual
    // archivers and no larger.
    int level = 5;
};

// Inputs are encoded in pieces, each parsed on its own with the window before it indexed, so
// that matches still reach back across the seam (about 0.1% larger than one parse) and pieces
// can be encoded at the same time. The stream depends only on the input and the options, never
// on how many pieces are encoded at once.
constexpr std::size_t kPieceBytes = std::size_t{1} << 19;  // the largest piece
// -lh5- at the fast levels takes pieces of half that, which keeps a process on every core small
// and costs nothing in size; the larger windows would spend a larger share of the time indexing
// the window before each piece, and the near-optimal parse gains from the longer pieces.
std::size_t pieceBytes(const EncoderOptions& options);

// What piece `index` of an input of `size` bytes covers: [begin, end), and from `viewBegin`
// (up to one window before `begin`) the bytes encodePiece() must see.
struct PieceRange {
    std::uint64_t viewBegin = 0;
    std::uint64_t begin = 0;
    std::uint64_t end = 0;
};
std::uint64_t pieceCount(std::uint64_t size, const EncoderOptions& options);
PieceRange pieceRange(std::uint64_t size, std::uint64_t index, const EncoderOptions& options);
// The most bytes a piece's view spans: the piece and one window.
std::size_t maxPieceView(const EncoderOptions& options);
// The room a piece's packed bytes are written in: what the least compressible piece that is
// parsed packs to (less compressible ones are written as literals, or stored).
std::size_t maxPackedPiece(const EncoderOptions& options);

// What a quick scan of a piece tells before any parse. A piece in which the scan finds (almost)
// no repeats (under one byte in 256) is written as literals only, not parsed: the way
// incompressible data costs little more than reading it.
struct PieceScan {
    bool unparsed = false;
    // Unparsed: the length of the repeats of four bytes or more that the scan saw, at most what
    // a parse could have saved (in bytes; 3-byte repeats that rare save nothing), and the exact
    // length in bits of the piece written as literals.
    std::uint64_t repeats = 0;
    std::uint64_t literalBits = 0;
    // Would not shrink even if a parse saved every byte of its repeats: storing it loses
    // nothing. `length`: the piece's own bytes.
    bool incompressible(std::uint64_t length) const {
        return unparsed && literalBits >= 8 * (length + repeats);
    }
};

// Scans view[history, end) (the history is indexed first), fast: a few hundred MB/s.
PieceScan scanPiece(std::span<const std::uint8_t> view, std::size_t history, Method method);

// Encodes the bytes of a piece: view[history, end) after the `history` bytes before it, as
// `scan` (of the same bytes) says: as literals when unparsed. `last`: the piece ends the
// stream. With `sizeOnly` only `bits` is found, and `bytes` stays empty. The bytes are written
// into `storage` (whatever it holds), so that a caller can pass the buffers of pieces already
// joined on to later ones.
[[nodiscard]] Result<EncodedPiece> encodeScannedPiece(std::span<const std::uint8_t> view,
                                                      std::size_t history, bool last,
                                                      const EncoderOptions& options,
                                                      const PieceScan& scan, bool sizeOnly,
                                                      std::vector<std::uint8_t> storage = {});

// Scans and encodes a piece; `allowUnparsed` = false always parses.
[[nodiscard]] Result<EncodedPiece> encodePiece(std::span<const std::uint8_t> view,
                                               std::size_t history, bool last,
                                               const EncoderOptions& options,
                                               bool allowUnparsed = true);

// Writes the packed stream of `input` to `sink`, piece after piece. The stream is exactly what
// every reader accepts (no trailing byte; see the format note). A sink error (e.g. Error::Aborted
// when the caller sees the stream would not shrink) stops encoding and is returned.
[[nodiscard]] Status encode(std::span<const std::uint8_t> input, const EncoderOptions& options,
                            OutputSink& sink);

}  // namespace lha
