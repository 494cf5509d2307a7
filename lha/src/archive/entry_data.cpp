// Decoding with a CRC on the way out.
#include "archive/entry_data.h"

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

}  // namespace

Status readEntryData(const ArchiveReader& reader, const Entry& entry, OutputSink& sink,
                     const ByteProgress& progress) {
    if (entry.isDirectory || entry.isSymlink) return {};
    if (!isDecodable(entry.method) || entry.method == Method::Lhd) return Error::UnsupportedMethod;
    CheckingSink checking(sink, progress);
    const auto packed = reader.packedData(entry);
    const Status decoded = decode(entry.method, *packed, entry.originalSize, checking);
    // Less than the header promised: the file was shortened since it was opened.
    if (packed->failed()) return Error::Truncated;
    if (!decoded) return decoded;
    if (checking.produced() != entry.originalSize) return Error::BadData;
    if (entry.hasCrc && checking.crc() != entry.crc) return Error::CrcMismatch;
    return {};
}

}  // namespace lha
