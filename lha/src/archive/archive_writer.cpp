// Raw entry copies and new entries; see archive_writer.h.
#include "archive/archive_writer.h"

#include <algorithm>

#include "codec/sink.h"
#include "common/crc16.h"

namespace lha {
namespace {

// Passes the encoder's output to the file and gives up (Error::Aborted) once the stream is as
// long as the data: from there on storing is better.
class LimitedFileSink final : public OutputSink {
  public:
    LimitedFileSink(AtomicFile& out, std::uint64_t limit) : out_(out), limit_(limit) {}
    Status write(std::span<const std::uint8_t> data) override {
        // A piece that would bring the total up to the limit is refused whole, before any of it is
        // written. With a limit of 100 and 90 bytes written, 9 more pass but 10 more abort, so a
        // stream of equal length counts as no gain.
        if (written_ + data.size() >= limit_) return Error::Aborted;
        written_ += data.size();
        return out_.write(data);
    }
    std::uint64_t written() const { return written_; }

  private:
    AtomicFile& out_;
    std::uint64_t limit_;
    std::uint64_t written_ = 0;
};

}  // namespace

namespace {

// Calls `copy(start, length)` for each run of neighbouring kept bytes, in order.
template <typename Copy>
Status forEachKeptRun(const ArchiveReader& reader, const std::vector<bool>& keep, bool keepStub,
                      Copy copy) {
    // The first run is the stub, from 0 to the first header; without the stub it starts out empty
    // at that header. The first kept entry extends it if it begins right there.
    std::uint64_t runStart = keepStub ? 0 : reader.firstHeaderOffset();
    std::uint64_t runEnd = reader.firstHeaderOffset();
    const auto& entries = reader.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Entries past the end of `keep` have no flag and are kept, so a short or empty vector
        // drops nothing by omission.
        if (i < keep.size() && !keep[i]) continue;
        const Entry& e = entries[i];
        // A gap before this entry closes the current run. With a 100-byte stub and entries at
        // 100-150, 150-180 and 180-200, dropping the middle one yields copy(0, 150) here and
        // copy(180, 20) after the loop.
        if (e.headerOffset != runEnd) {
            if (runEnd > runStart)
                if (auto s = copy(runStart, runEnd - runStart); !s) return s;
            runStart = e.headerOffset;
        }
        runEnd = e.end();
    }
    // The loop hands over a run only when a later kept entry lies beyond a gap, so the last run is
    // still pending here.
    if (runEnd > runStart) return copy(runStart, runEnd - runStart);
    return {};
}

}  // namespace

Status copyKeptEntries(AtomicFile& out, int sourceFd, const ArchiveReader& reader,
                       const std::vector<bool>& keep, bool keepStub, const ByteProgress& progress) {
    // Pieces small enough for a progress report (and a request to stop) every few MiB.
    constexpr std::uint64_t kPiece = 4u << 20;
    return forEachKeptRun(reader, keep, keepStub, [&](std::uint64_t start, std::uint64_t length) {
        for (std::uint64_t at = 0; at < length; at += kPiece) {
            const std::uint64_t n = std::min(kPiece, length - at);
            if (auto s = out.copyFrom(sourceFd, start + at, n); !s) return s;
            // Progress is told after the piece is in `out`, so a cancelled copy leaves the pieces
            // so far there.
            if (progress && !progress(n)) return Status(Error::Cancelled);
        }
        return Status();
    });
}

// Walking the same runs as the copy keeps this total equal to what progress reports add up to. The
// callback cannot fail, hence the ignored status.
std::uint64_t keptBytes(const ArchiveReader& reader, const std::vector<bool>& keep, bool keepStub) {
    std::uint64_t total = 0;
    (void)forEachKeptRun(reader, keep, keepStub, [&](std::uint64_t, std::uint64_t length) {
        total += length;
        return Status();
    });
    return total;
}

Result<WrittenEntry> writeFileEntry(AtomicFile& out, NewHeader header,
                                    std::span<const std::uint8_t> data,
                                    const EncoderOptions& options) {
    header.originalSize = data.size();
    header.crc = crc16(data);
    header.method = options.method;
    header.packedSize = 0;
    // Both outcomes below need this offset: the finished header is written over it, or the file is
    // cut back to it.
    const std::uint64_t start = out.size();

    if (!data.empty()) {
        // The header's length does not depend on the packed size (header_writer.h): write a
        // placeholder, stream the packed data behind it, then fill in the size.
        auto placeholder = buildLevel2Header(header);
        if (!placeholder) return placeholder.error();
        if (auto s = out.write(*placeholder); !s) return s.error();
        LimitedFileSink sink(out, data.size());
        Status encoded = encode(data, options, sink);
        if (encoded) {
            header.packedSize = sink.written();
            auto final = buildLevel2Header(header);
            if (!final) return final.error();
            // The packed data already sits right behind the placeholder, so a header of another
            // length would overwrite its start or leave a gap.
            if (final->size() != placeholder->size()) return Error::LimitExceeded;
            if (auto s = out.writeAt(start, *final); !s) return s.error();
            return WrittenEntry{header.method, header.packedSize};
        }
        // Only the sink's refusal leads to storing; other errors end the entry, with its partial
        // bytes still in `out`.
        if (encoded.error() != Error::Aborted) return encoded.error();
        // This removes the placeholder and the partial stream and moves the write position back,
        // so the stored entry begins at `start`.
        if (auto s = out.truncate(start); !s) return s.error();
    }

    // Empty data comes straight here, since no stream could be shorter than nothing.
    return writeStoredEntry(out, std::move(header), data);
}

Result<WrittenEntry> writeStoredEntry(AtomicFile& out, NewHeader header,
                                      std::span<const std::uint8_t> data) {
    header.originalSize = data.size();
    header.crc = crc16(data);
    header.method = Method::Lh0;
    header.packedSize = data.size();
    auto stored = buildLevel2Header(header);
    if (!stored) return stored.error();
    if (auto s = out.write(*stored); !s) return s.error();
    if (auto s = out.write(data); !s) return s.error();
    return WrittenEntry{Method::Lh0, data.size()};
}

// The header is a copy, so clearing its sizes and CRC does not touch the caller's.
Status writeFolderEntry(AtomicFile& out, NewHeader header) {
    header.method = Method::Lhd;
    header.packedSize = header.originalSize = 0;
    header.crc = 0;
    auto bytes = buildLevel2Header(header);
    if (!bytes) return bytes.error();
    return out.write(*bytes);
}

Status writeEndMarker(AtomicFile& out) {
    const std::uint8_t marker = 0;
    return out.write({&marker, 1});
}

}  // namespace lha
