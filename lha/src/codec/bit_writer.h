// MSB-first bit output into a growing byte buffer, the order in which -lh4- .. -lh7- readers
// consume codes.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lha {

class BitWriter {
public:
    // Appends the low `count` bits of `value`, most significant first. count <= 32.
    void put(std::uint32_t value, unsigned count) {
        assert(count <= 32);
        assert(count == 32 || (value >> count) == 0);
        // Invariant: the low `pending_` (< 32) bits of `acc_` are written but not yet in `bytes_`.
        acc_ = (acc_ << count) | value;
        pending_ += count;
        if (pending_ >= 32) {
            pending_ -= 32;
            const auto word = static_cast<std::uint32_t>(acc_ >> pending_);
            bytes_.push_back(static_cast<std::uint8_t>(word >> 24));
            bytes_.push_back(static_cast<std::uint8_t>(word >> 16));
            bytes_.push_back(static_cast<std::uint8_t>(word >> 8));
            bytes_.push_back(static_cast<std::uint8_t>(word));
        }
    }

    // Whole bytes written so far; the caller may hand them on and then call dropBytes().
    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    void dropBytes() { bytes_.clear(); }

    // Pads the last partial byte with zero bits and moves every pending bit into bytes().
    void finish() {
        while (pending_ >= 8) {
            pending_ -= 8;
            bytes_.push_back(static_cast<std::uint8_t>(acc_ >> pending_));
        }
        if (pending_ > 0) {
            bytes_.push_back(static_cast<std::uint8_t>(acc_ << (8 - pending_)));
            pending_ = 0;
        }
    }

    // Bits written in total since the last dropBytes(), pending ones included.
    std::size_t bitCount() const { return bytes_.size() * 8 + pending_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t acc_ = 0;
    unsigned pending_ = 0;
};

}  // namespace lha
