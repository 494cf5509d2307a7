// Where codecs take their input from: a packed stream (or data to pack) handed over in pieces,
// so that a file is read in bounded memory and a file that shrinks meanwhile reads as one that
// ends early (an error), never as a fault. Codecs never touch files.
#pragma once

#include <cstdint>
#include <span>

namespace lha {

class ByteInput {
  public:
    virtual ~ByteInput() = default;
    // The next bytes, empty at the end of the stream (or once reading failed: see failed()).
    // Valid until the next call.
    virtual std::span<const std::uint8_t> next() = 0;
    // The length of the whole stream as announced (what a complete read gives).
    virtual std::uint64_t size() const = 0;
    // True once a read failed or the stream gave less than size(): what was read is not the
    // stream the caller meant, whatever a decoder made of it.
    virtual bool failed() const { return false; }
};

// Bytes in memory, handed over in one piece.
class MemoryInput final : public ByteInput {
  public:
    explicit MemoryInput(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::span<const std::uint8_t> next() override {
        if (given_) return {};
        given_ = true;
        return bytes_;
    }
    std::uint64_t size() const override { return bytes_.size(); }

  private:
    std::span<const std::uint8_t> bytes_;
    bool given_ = false;
};

}  // namespace lha
