// Decoding with a CRC on the way out.
#include "archive/entry_data.h"

#include <optional>

#include "codec/decoder.h"
#include "common/crc16.h"

namespace lha {
namespace {

class CheckingSink final : public OutputSink {
  public:
    CheckingSink(OutputSink& target, const ByteProgress& progress)
        : target_(target), progress_(progress) {}
    Status write(std::span<const std::uint8_t> data) override {
        crc_ = crc16(data, crc_);
        produced_ += data.size();
        if (Status s = target_.write(data); !s) return s;
        if (progress_ && !progress_(data.size())) return Error::Cancelled;
        return {};
    }
    std::uint16_t crc() const { return crc_; }
    std::uint64_t produced() const { return produced_; }

  private:
    OutputSink& target_;
    const ByteProgress& progress_;
    std::uint16_t crc_ = 0;
    std::uint64_t produced_ = 0;
};

class CrcSink final : public OutputSink {
  public:
    Status write(std::span<const std::uint8_t> data) override {
        crc = crc16(data, crc);
        return {};
    }
    std::uint16_t crc = 0;
};

// The reading of an -lh2- stream that its CRC confirms: the usual one unless the two differ, it
// fails, and the other passes (a trial decode, only for streams with an early match).
Lh2Reading lh2Reading(const ArchiveReader& reader, const Entry& entry) {
    auto trial = [&](Lh2Reading reading, bool* differ) {
        CrcSink sink;
        const auto packed = reader.packedData(entry);
        const Status st = decodeLh2(*packed, entry.originalSize, sink, reading, differ);
        return st && !packed->failed() ? std::optional<std::uint16_t>(sink.crc) : std::nullopt;
    };
    bool differ = false;
    if (!trial(Lh2Reading::CountLoneLeaf, &differ) || !differ) return Lh2Reading::CountLoneLeaf;
    if (trial(Lh2Reading::CountLoneLeaf, nullptr) == entry.crc) return Lh2Reading::CountLoneLeaf;
    return trial(Lh2Reading::Uncounted, nullptr) == entry.crc ? Lh2Reading::Uncounted
                                                              : Lh2Reading::CountLoneLeaf;
}

}  // namespace

Status readEntryData(const ArchiveReader& reader, const Entry& entry, OutputSink& sink,
                     const ByteProgress& progress) {
    if (entry.isDirectory || entry.isSymlink) return {};
    CheckingSink checking(sink, progress);
    const auto packed = reader.packedData(entry);
    // -lh2-: the stored CRC picks one of its two readings first (a trial decode).
    const Status decoded =
        entry.method == Method::Lh2 && entry.hasCrc
            ? decodeLh2(*packed, entry.originalSize, checking, lh2Reading(reader, entry))
            : decode(entry.method, *packed, entry.originalSize, checking);
    // Less than the header promised: the file was shortened since it was opened.
    if (packed->failed()) return Error::Truncated;
    if (!decoded) return decoded;
    if (checking.produced() != entry.originalSize) return Error::BadData;
    if (entry.hasCrc && checking.crc() != entry.crc) return Error::CrcMismatch;
    return {};
}

}  // namespace lha
