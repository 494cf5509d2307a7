// Joining encoded pieces bit after bit: see piece_joiner.h.
#include "codec/piece_joiner.h"

#include "codec/big_endian.h"

namespace lha {

// Shifts each piece right by the count of bits waiting in partial_, so that it starts where the
// last one stopped. Whole bytes go to bytes_, and fewer than eight bits stay in partial_ until a
// later append() or finish() moves them out. The unused low bits of partial_ are kept zero, since
// new bits are ORed in.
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
            // Shift is 1 to 7 here, so this never shifts by 64, which would be undefined.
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
        // Clears whatever follows the piece's last bit, which would otherwise be ORed into the
        // next piece.
        const auto b = static_cast<std::uint8_t>(piece.bytes[full] & (0xFF << (8 - tail)));
        const auto joined = static_cast<std::uint8_t>(partial_ | (b >> shift));
        // With 5 bits pending and a tail of 6, one byte is pushed and b << 3 leaves the last 3
        // bits on top.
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
    // The padding bits are zeros and are not counted in bits_.
    bytes_.push_back(partial_);
    partial_ = 0;
    pending_ = 0;
}

}  // namespace lha
