// The output of the LZ decoders: one linear buffer holding the window followed by a chunk of new
// output. Decoders write at a raw pointer with no wrap-around; when the chunk is full it goes to
// the sink and the last window's worth of bytes slides to the front. Memory is bounded by the
// window plus a fixed chunk, whatever the size of the entry. With `keepBuffers`, a sink that
// takes output without a copy (OutputSink::keptWrites()) gets it so: the buffers then take
// turns, each next one starting with a copy of the window.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "codec/sink.h"
#include "common/error.h"

namespace lha {

class OutputWindow {
  public:
    static constexpr std::size_t kChunk = std::size_t{256} << 10;
    // Room past the chunk for one maximal match that starts before its end (`maxMatch` bytes),
    // plus the overshoot of the copy steps (31 bytes).
    static constexpr std::size_t kOvershoot = 256;

    // The window starts filled with `fill`: references before the start of the output read it.
    // A small entry gets a chunk of its own size, and only the window is initialised: no other
    // byte reaches the output before the decoder wrote it (a copy's overshoot may carry stale
    // bytes, but only into places written again later), and clearing a full chunk per entry
    // was a large part of extracting many small files.
    OutputWindow(std::size_t window, std::uint64_t total, std::uint8_t fill = 0x20,
                 std::size_t maxMatch = 256, bool keepBuffers = false)
        : window_(window), maxMatch_(maxMatch), left_(total), keepBuffers_(keepBuffers) {
        buffers_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(
            window + static_cast<std::size_t>(std::min<std::uint64_t>(total, kChunk)) + maxMatch +
            kOvershoot));
        buf_ = buffers_[0].get();
        std::memset(buf_, fill, window);
    }
    ~OutputWindow() {
        if (keptBy_ != nullptr) keptBy_->releaseKept();
    }
    OutputWindow(const OutputWindow&) = delete;
    OutputWindow& operator=(const OutputWindow&) = delete;

    // The initial window contents, oldest byte first (exactly `window` bytes).
    std::uint8_t* initialWindow() noexcept { return buf_; }

    bool finished() const noexcept { return left_ == 0; }
    // Bytes of output so far, the current segment's written up to `p`.
    std::uint64_t produced(const std::uint8_t* p) const noexcept {
        return committed_ + static_cast<std::uint64_t>(p - (buf_ + window_));
    }

    struct Segment {
        std::uint8_t* cur;  // where the next byte goes
        std::uint8_t* end;  // produce bytes while cur < end
        // A match that ends past this overruns the declared size (or the slack, for a match
        // that starts just before `end`).
        std::uint8_t* limit;
        bool last;  // the declared size ends at `end`
    };

    Segment segment() noexcept {
        std::uint8_t* cur = buf_ + window_;
        const std::size_t room = kChunk;
        const bool last = left_ <= room;
        std::uint8_t* end = cur + (last ? static_cast<std::size_t>(left_) : room);
        std::uint8_t* limit =
            cur + static_cast<std::size_t>(std::min<std::uint64_t>(left_, room + maxMatch_));
        return {cur, end, limit, last};
    }

    // Hands [window start, p) to the sink and slides the window back to the front (or into the
    // next buffer).
    [[nodiscard]] Status commit(const std::uint8_t* p, OutputSink& sink) {
        std::uint8_t* start = buf_ + window_;
        const auto produced = static_cast<std::size_t>(p - start);
        left_ -= std::min<std::uint64_t>(left_, produced);
        committed_ += produced;
        // Only an entry of more than one chunk has its first buffer at full size.
        if (keepBuffers_ && keptBy_ == nullptr && left_ != 0 && sink.keptWrites() != 0) {
            keptBy_ = &sink;
            const std::size_t size = window_ + kChunk + maxMatch_ + kOvershoot;
            for (std::size_t k = 0; k < sink.keptWrites(); ++k)
                buffers_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(size));
        }
        if (keptBy_ == nullptr) {
            if (Status st = sink.write({start, produced}); !st) return st;
            if (left_ != 0) std::memmove(buf_, p - window_, window_);
            return {};
        }
        if (Status st = sink.writeKept({start, produced}); !st) return st;
        if (left_ != 0) {
            // The sink is done with the buffer after this one, handed over keptWrites() ago.
            turn_ = (turn_ + 1) % buffers_.size();
            std::uint8_t* next = buffers_[turn_].get();
            std::memcpy(next, p - window_, window_);
            buf_ = next;
        }
        return {};
    }

  private:
    std::size_t window_;
    std::size_t maxMatch_;
    std::uint64_t left_;
    std::uint64_t committed_ = 0;
    bool keepBuffers_;
    OutputSink* keptBy_ = nullptr;  // the sink that keeps what it was given
    std::vector<std::unique_ptr<std::uint8_t[]>> buffers_;
    std::size_t turn_ = 0;
    std::uint8_t* buf_;  // buffers_[turn_]
};

// Copies `len` bytes from `dist` bytes back, with the byte-by-byte meaning of an overlapping
// copy. May write up to 31 bytes past `dst + len` (the buffer has slack for it).
inline void copyMatch(std::uint8_t* dst, std::size_t dist, std::size_t len) noexcept {
    const std::uint8_t* src = dst - dist;
    std::uint8_t* const end = dst + len;
    if (dist >= 16) [[likely]] {
        // Most matches are short: two unconditional steps cover up to 32 bytes, so the
        // loop is rarely entered and its branch rarely mispredicted.
        std::memcpy(dst, src, 16);
        std::memcpy(dst + 16, src + 16, 16);
        for (dst += 32, src += 32; dst < end; dst += 16, src += 16) std::memcpy(dst, src, 16);
    } else if (dist >= 8) {
        do {
            std::memcpy(dst, src, 8);
            dst += 8;
            src += 8;
        } while (dst < end);
    } else if (dist == 1) {
        std::memset(dst, *src, len);
    } else {
        // Period d < 8: out[i] == out[i - m*d] for any m once (m-1)*d bytes are written, so
        // after a short head the copy runs in 8-byte steps at distance m*d >= 8.
        std::size_t period = dist;
        while (period < 8) period += dist;
        const std::size_t head = std::min(period - dist, len);
        for (std::size_t k = 0; k < head; ++k) dst[k] = src[k];
        dst += head;
        src = dst - period;
        while (dst < end) {
            std::memcpy(dst, src, 8);
            dst += 8;
            src += 8;
        }
    }
}

}  // namespace lha
