// MSB-first bit reader over a packed stream, with a 64-bit buffer refilled 8 bytes at a time.
// The stream comes whole (a span) or in pieces (a ByteInput, e.g. a file read chunk by chunk);
// only the refills at the end of a piece take the slow path.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/big_endian.h"
#include "codec/byte_input.h"

namespace lha {

class BitReader {
  public:
    // Zero bits that a decoder may take past the end of the data before the stream counts as
    // truncated: the last code may end inside the final byte, and lookahead must never fail.
    static constexpr std::uint64_t kSlackBits = 16;

    explicit BitReader(std::span<const std::uint8_t> data) noexcept
        : begin_(data.data()),
          p_(data.data()),
          end_(data.data() + data.size()),
          total_(data.size()) {
        refill();
    }
    explicit BitReader(ByteInput& input) : input_(&input), total_(input.size()) {
        nextPiece();
        refill();
    }

    // Makes at least 56 bits available. Beyond the data, zero bits are supplied.
    void refill() noexcept {
        if (end_ - p_ >= 8) {
            buf_ |= loadBigEndian64(p_) >> count_;
            p_ += (63 - count_) >> 3;
            count_ |= 56;
            return;
        }
        while (count_ <= 56) {
            std::uint64_t byte = 0;
            if (p_ == end_ && input_ != nullptr) nextPiece();
            if (p_ < end_)
                byte = *p_++;
            else
                ++padBytes_;
            buf_ |= byte << (56 - count_);
            count_ += 8;
        }
    }

    // The next `n` bits (1..32) without consuming them; needs n <= available().
    std::uint32_t peek(unsigned n) const noexcept {
        return static_cast<std::uint32_t>(buf_ >> (64 - n));
    }
    std::uint64_t window() const noexcept { return buf_; }
    void skip(unsigned n) noexcept {
        buf_ <<= n;
        count_ -= n;
    }
    // Reads n bits (0..24) after an explicit refill; the caller keeps count of what it took.
    std::uint32_t take(unsigned n) noexcept {
        if (n == 0) return 0;
        std::uint32_t v = peek(n);
        skip(n);
        return v;
    }
    // Refills as needed; for table reading and other cold paths. n <= 24.
    std::uint32_t read(unsigned n) noexcept {
        if (count_ < n) refill();
        return take(n);
    }
    unsigned available() const noexcept { return count_; }

    // Bits consumed so far, counting the supplied zero bits.
    std::uint64_t consumedBits() const noexcept {
        return (before_ + static_cast<std::uint64_t>(p_ - begin_) + padBytes_) * 8 - count_;
    }
    std::uint64_t totalBits() const noexcept { return total_ * 8; }
    // True once the decoder has taken any bit that is not in the data: a failure there is the
    // data's end, not corruption.
    bool pastEnd() const noexcept { return consumedBits() > totalBits(); }
    // True once the decoder has taken more than a few bits that are not in the data.
    bool overrun() const noexcept { return consumedBits() > totalBits() + kSlackBits; }
    // Cheap early test: the reader has fed far more zero bytes than any lookahead needs.
    bool farPastEnd() const noexcept { return padBytes_ > 16; }

  private:
    void nextPiece() {
        before_ += static_cast<std::uint64_t>(end_ - begin_);
        const auto piece = input_->next();
        begin_ = p_ = piece.data();
        end_ = piece.data() + piece.size();
        if (piece.empty()) input_ = nullptr;  // the end: from here on zero bits are supplied
    }

    ByteInput* input_ = nullptr;
    const std::uint8_t* begin_ = nullptr;
    const std::uint8_t* p_ = nullptr;
    const std::uint8_t* end_ = nullptr;
    std::uint64_t before_ = 0;  // bytes of the pieces before this one
    std::uint64_t total_ = 0;
    std::uint64_t buf_ = 0;
    unsigned count_ = 0;  // valid bits at the top of buf_
    std::uint64_t padBytes_ = 0;
};

}  // namespace lha
