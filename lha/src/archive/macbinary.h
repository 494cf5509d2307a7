// MacLHA (OS id 'm') stores a file wrapped in a 128-byte MacBinary header, followed by the data
// fork and the resource fork, each padded to 128 bytes. The stored CRC covers the wrapped bytes;
// extraction writes the data fork alone.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "codec/sink.h"
#include "common/error.h"
#include "header/entry.h"

namespace lha {

// The data fork's length when `header` (128 bytes) is a MacBinary header whose forks fill a
// wrapped file of `storedSize` bytes; nothing otherwise.
std::optional<std::uint64_t> macBinaryDataFork(std::span<const std::uint8_t> header,
                                               std::uint64_t storedSize);

// Passes on the data fork of a MacBinary-wrapped file, or every byte when the first 128 do not
// form a valid header, the entry does not come from MacLHA, or `unwrap` is off.
class MacBinarySink final : public OutputSink {
  public:
    MacBinarySink(OutputSink& target, const Entry& entry, bool unwrap);
    Status write(std::span<const std::uint8_t> data) override;
    // Hands on what is still held back (a file shorter than a header). Call after the last write.
    Status finish();

  private:
    OutputSink& target_;
    std::uint64_t storedSize_;
    bool deciding_;
    std::array<std::uint8_t, 128> header_{};
    std::size_t held_ = 0;
    std::uint64_t forkLeft_ = 0;  // data-fork bytes still to pass on, once unwrapping
    bool unwrapping_ = false;
};

}  // namespace lha
