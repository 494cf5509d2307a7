// MSB-first bit output into a growing byte buffer, the order in which -lh4- .. -lh7- readers
// consume codes.
#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include "codec/big_endian.h"

namespace lha {

class BitWriter {
  public:
    BitWriter() = default;
    // Writes into `storage`, whatever it holds: a buffer passed from writer to writer is grown,
    // and its pages touched, only once.
    explicit BitWriter(std::vector<std::uint8_t>&& storage) : buffer_(std::move(storage)) {}

    // Appends the low `count` bits of `value`, most significant first. count <= 32.
    void put(std::uint32_t value, unsigned count) {
        Run run = begin(4);
        run.put(value, count);
        end(run);
    }

    // A stretch of put()s of at most `maxBytes` bytes in all, with the writer's state in the
    // caller's registers: stores into the buffer (bytes, which may alias anything) would
    // otherwise make the compiler reload and store the state at every put. Use the writer
    // again only after end().
    class Run {
      public:
        void put(std::uint32_t value, unsigned count) {
            assert(count <= 32);
            assert(count == 32 || (value >> count) == 0);
            acc_ = (acc_ << count) | value;
            pending_ += count;
            if (pending_ >= 32) {
                pending_ -= 32;
                storeBigEndian32(out_, static_cast<std::uint32_t>(acc_ >> pending_));
                out_ += 4;
            }
        }

      private:
        friend class BitWriter;
        Run(std::uint8_t* out, std::uint64_t acc, unsigned pending)
            : out_(out), acc_(acc), pending_(pending) {}
        std::uint8_t* out_;
        std::uint64_t acc_;
        unsigned pending_;
    };

    Run begin(std::size_t maxBytes) {
        if (size_ + maxBytes + 4 > buffer_.size()) grow(size_ + maxBytes + 4);
        return Run(buffer_.data() + size_, acc_, pending_);
    }
    void end(const Run& run) {
        size_ = static_cast<std::size_t>(run.out_ - buffer_.data());
        assert(size_ + 4 <= buffer_.size());
        acc_ = run.acc_;
        pending_ = run.pending_;
    }

    // Whole bytes written so far; the caller may hand them on and then call dropBytes().
    std::span<const std::uint8_t> bytes() const { return {buffer_.data(), size_}; }
    void dropBytes() { size_ = 0; }

    // Pads the last partial byte with zero bits and moves every pending bit into bytes().
    void finish() {
        if (size_ + 4 > buffer_.size()) grow(size_ + 4);
        while (pending_ >= 8) {
            pending_ -= 8;
            buffer_[size_++] = static_cast<std::uint8_t>(acc_ >> pending_);
        }
        if (pending_ > 0) {
            buffer_[size_++] = static_cast<std::uint8_t>(acc_ << (8 - pending_));
            pending_ = 0;
        }
    }

    // Room for `bytes` bytes in all, so that a writer of a known size need not move its bytes.
    // Pages are touched only as the bytes reach them.
    void reserve(std::size_t bytes) { buffer_.reserve(bytes); }

    // After finish(): hands over the bytes without copying them (in the buffer's whole capacity,
    // for a later writer to reuse); the writer starts empty.
    std::vector<std::uint8_t> take() {
        buffer_.resize(size_);
        std::vector<std::uint8_t> out = std::move(buffer_);
        buffer_ = {};
        size_ = 0;
        return out;
    }

    // Bits written in total since the last dropBytes(), pending ones included.
    std::size_t bitCount() const { return size_ * 8 + pending_; }

  private:
    // Within the capacity by a quarter, so that only about what is written is touched; beyond
    // it the bytes move to twice the room.
    void grow(std::size_t atLeast) {
        std::size_t size =
            std::max({atLeast, buffer_.size() + buffer_.size() / 4, std::size_t{4096}});
        if (size > buffer_.capacity())
            size = atLeast <= buffer_.capacity() ? buffer_.capacity()
                                                 : std::max(atLeast, 2 * buffer_.capacity());
        buffer_.reserve(size);
        buffer_.resize(size);
    }

    std::vector<std::uint8_t> buffer_;
    std::size_t size_ = 0;
    std::uint64_t acc_ = 0;
    unsigned pending_ = 0;
};

}  // namespace lha
