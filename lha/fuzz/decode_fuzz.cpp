// Every decoder over arbitrary streams. Input: byte 0 picks the method, bytes 1-3 the declared
// original size (little-endian, capped), the rest is the packed stream. A decoder may fail, but
// never writes past the declared size, never hands over more than a window-sized chunk at once,
// and on success has written exactly the declared size.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "codec/decoder.h"
#include "fuzz_support.h"

using lha::fuzz::require;

namespace {

constexpr std::array kMethods{
    lha::Method::Lh1, lha::Method::Lh4, lha::Method::Lh5, lha::Method::Lh6, lha::Method::Lh7,
    lha::Method::Lzs, lha::Method::Lz5, lha::Method::Lh0, lha::Method::Lhd, lha::Method::Lh2,
};

// Larger than any window plus the decoders' chunk, small enough to keep the fuzzer fast.
constexpr std::uint64_t kMaxOriginal = 1u << 20;
constexpr std::size_t kMaxChunk = (std::size_t{256} << 10) + 512;

class CountingSink final : public lha::OutputSink {
  public:
    explicit CountingSink(std::uint64_t limit) : limit_(limit) {}
    lha::Status write(std::span<const std::uint8_t> data) override {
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const lha::Method method = kMethods[data[0] % kMethods.size()];
    const std::uint64_t declared =
        (std::uint64_t{data[1]} | std::uint64_t{data[2]} << 8 | std::uint64_t{data[3]} << 16) %
        (kMaxOriginal + 1);
    const std::span<const std::uint8_t> packed(data + 4, size - 4);
    CountingSink sink(declared);
    const lha::Status status = lha::decode(method, packed, declared, sink);
    if (status) require(sink.produced() == declared, "success means the whole declared size");
    return 0;
}
