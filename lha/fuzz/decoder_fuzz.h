// The body shared by the decoder fuzz targets. Input: bytes 0-2 the declared original size
// (little-endian, capped), the rest the packed stream. A decoder may fail, but never writes past
// the declared size, never hands over much more than a chunk at once, and on success has
// written exactly the declared size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/decoder.h"
#include "fuzz_support.h"

namespace lha::fuzz {

// Larger than any window plus the decoders' chunk, small enough to keep the fuzzer fast.
constexpr std::uint64_t kMaxOriginal = 1u << 20;
// A chunk, plus the longest command that may start just before its end.
constexpr std::size_t kMaxChunk = (std::size_t{256} << 10) + 1024;

class CountingSink final : public OutputSink {
  public:
    explicit CountingSink(std::uint64_t limit) : limit_(limit) {}
    Status write(std::span<const std::uint8_t> data) override {
        require(data.size() <= kMaxChunk, "a decoder hands over at most a chunk at once");
        produced_ += data.size();
        require(produced_ <= limit_, "a decoder stops at the declared size");
        // Touch every byte so that reads of uninitialised or freed memory show.
        for (std::uint8_t b : data) sum_ += b;
        return {};
    }
    std::uint64_t produced() const { return produced_; }

  private:
    std::uint64_t limit_;
    std::uint64_t produced_ = 0;
    unsigned sum_ = 0;
};

inline int fuzzDecoder(Method method, const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::uint64_t declared =
        (std::uint64_t{data[0]} | std::uint64_t{data[1]} << 8 | std::uint64_t{data[2]} << 16) %
        (kMaxOriginal + 1);
    const std::span<const std::uint8_t> packed(data + 3, size - 3);
    CountingSink sink(declared);
    const Status status = decode(method, packed, declared, sink);
    if (status) require(sink.produced() == declared, "success means the whole declared size");
    return 0;
}

}  // namespace lha::fuzz
