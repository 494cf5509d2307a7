// Where codecs put their output: files, memory, CRC checkers. Codecs never touch files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/error.h"

namespace lha {

class OutputSink {
  public:
    virtual ~OutputSink() = default;
    // Takes the next bytes of output. An error stops the codec, which returns that error.
    [[nodiscard]] virtual Status write(std::span<const std::uint8_t> data) = 0;

    // A sink that passes the bytes on to another thread can take them without a copy. A codec
    // that leaves its output buffers alone for a while hands them over with writeKept() when
    // keptWrites() is above zero: the sink may then read `data` until it returns from the
    // keptWrites()-th writeKept() after this one, or from releaseKept(), which the codec calls
    // before its buffers go. By default that is an ordinary write().
    virtual std::size_t keptWrites() const noexcept { return 0; }
    [[nodiscard]] virtual Status writeKept(std::span<const std::uint8_t> data) {
        return write(data);
    }
    virtual void releaseKept() noexcept {}
};

// Collects everything in memory (tests, small entries, the encoder's output buffer).
class VectorSink final : public OutputSink {
  public:
    Status write(std::span<const std::uint8_t> data) override {
        bytes.insert(bytes.end(), data.begin(), data.end());
        return {};
    }
    std::vector<std::uint8_t> bytes;
};

}  // namespace lha
