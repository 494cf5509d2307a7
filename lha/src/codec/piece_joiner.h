// An encoded piece of a stream, and the joining of pieces into the stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace lha {

struct EncodedPiece {
    std::vector<std::uint8_t> bytes;  // `bits` bits, most significant first, zero-padded
    std::uint64_t bits = 0;
    std::uint64_t unparsedRepeats = 0;  // PieceScan::repeats of an unparsed piece
    bool unparsed = false;
};

// Joins encoded pieces into one stream, bit after bit.
class PieceJoiner {
  public:
    void append(const EncodedPiece& piece);
    // The whole bytes so far; the caller may hand them on and then call dropBytes().
    std::span<const std::uint8_t> bytes() const { return bytes_; }
    void dropBytes() { bytes_.clear(); }
    // Moves the last partial byte into bytes().
    void finish();
    std::uint64_t bits() const { return bits_; }

  private:
    std::vector<std::uint8_t> bytes_;
    std::uint8_t partial_ = 0;  // the top `pending_` bits
    unsigned pending_ = 0;
    std::uint64_t bits_ = 0;
};

}  // namespace lha
