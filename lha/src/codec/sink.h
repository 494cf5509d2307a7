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
