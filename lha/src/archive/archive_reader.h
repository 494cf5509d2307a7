// Opening an archive and walking its entries: stub scan, every header check, the end marker.
// A file is read with pread, piece by piece, never mapped: memory stays small whatever its size,
// and a file that another program shortens meanwhile reads as one that ends early.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/unique_fd.h"
#include "codec/byte_input.h"
#include "common/error.h"
#include "header/entry.h"

namespace lha {

// How far the stub scan looks for the first header (self-extractor stubs of 66 KB exist).
inline constexpr std::uint64_t kStubScanLimit = 4u << 20;

// Where an archive's bytes come from: a file (read with pread) or bytes the caller keeps alive.
class ArchiveSource {
  public:
    explicit ArchiveSource(std::span<const std::uint8_t> bytes)
        : bytes_(bytes), size_(bytes.size()) {}
    ArchiveSource(UniqueFd fd, std::uint64_t size) : fd_(std::move(fd)), size_(size) {}

    std::uint64_t size() const { return size_; }
    int fd() const { return fd_.get(); }
    bool inMemory() const { return !fd_.valid(); }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

    // Up to `length` bytes from `offset` into `buffer` (fewer at the end of the file or when
    // it shrank). Memory sources hand out a view and leave `buffer` alone.
    std::span<const std::uint8_t> read(std::uint64_t offset, std::size_t length,
                                       std::vector<std::uint8_t>& buffer) const;
    // The bytes [offset, offset + length), in pieces.
    std::unique_ptr<ByteInput> range(std::uint64_t offset, std::uint64_t length) const;

  private:
    UniqueFd fd_;
    std::span<const std::uint8_t> bytes_;
    std::uint64_t size_ = 0;
};

// Receives each entry as the walk reads it, in archive order; false stops the walk there.
using EntryVisitor = std::function<bool(const Entry&)>;

class ArchiveReader {
  public:
    // Opens the regular file at `path` (file-system path, UTF-8) and walks every entry.
    // Errors: Io (cannot open or read), NotRegular (a folder, FIFO, device, ...), NotArchive
    // (no header in the scanned range), Truncated when the first header found runs past the end
    // of the file. A broken header after at least one good entry does not fail the open: the
    // good entries are kept and walkStatus() tells what stopped the walk. A whole header whose
    // data the file cuts off is kept as the last entry (walkStatus() Truncated): it is listed,
    // and reading its data fails.
    // With `visit`, each entry goes to it instead of being kept: entries() stays empty, so memory
    // does not grow with the number of entries. Behind a stub the headers are read twice, once
    // to choose the archive (the one found there may give way to a payload behind it), once for
    // `visit`. A visitor that returns false ends the walk after that entry: walkStatus() is then
    // Cancelled, and the reader knows the archive only that far.
    static Result<ArchiveReader> open(const std::string& path, const EntryVisitor& visit = {});
    // The same over a file opened already (it is checked the same way).
    static Result<ArchiveReader> open(UniqueFd fd, const EntryVisitor& visit = {});
    // The same over bytes the caller keeps alive (tests, fuzzing).
    static Result<ArchiveReader> fromBytes(std::span<const std::uint8_t> bytes);

    const std::vector<Entry>& entries() const { return entries_; }
    // The archive's size when it was opened.
    std::uint64_t size() const { return source_->size(); }
    // The open file (-1 for bytes in memory): a rewrite copies from the file the entries were
    // read from, not from whatever the name leads to by then.
    int fd() const { return source_->fd(); }
    // Bytes of the archive (fewer when it has shrunk since).
    std::vector<std::uint8_t> read(std::uint64_t offset, std::size_t length) const;

    // Offset of the first header = length of the stub in front of it (0 for a plain archive).
    std::uint64_t firstHeaderOffset() const { return firstHeaderOffset_; }
    // Offset just after the last good entry: where the end marker is (or should be).
    std::uint64_t entriesEnd() const { return entriesEnd_; }
    bool hasEndMarker() const { return hasEndMarker_; }
    // The walk ended at a whole header whose data the file cuts off: the last entry is that one.
    bool endsInCutEntry() const { return endsInCutEntry_; }

    // Success when the walk ended at an end marker or exactly at the end of the file; otherwise
    // the error of the header at walkErrorOffset() (Truncated, BadHeader, LimitExceeded, ...).
    Status walkStatus() const { return walkStatus_; }
    std::uint64_t walkErrorOffset() const { return walkErrorOffset_; }

    // The packed bytes of an entry, in pieces (checked against the file's size when the entry
    // was read; failed() tells when the file has shrunk since).
    std::unique_ptr<ByteInput> packedData(const Entry& entry) const {
        return source_->range(entry.dataOffset, entry.packedSize);
    }
    // The same as one span, for readers over bytes in memory only (tests, fuzzing).
    // A cut-off last entry gives the bytes there are.
    std::span<const std::uint8_t> packedBytes(const Entry& entry) const {
        const auto bytes = source_->bytes();
        const std::size_t from = std::min<std::size_t>(entry.dataOffset, bytes.size());
        return bytes.subspan(from, std::min<std::size_t>(entry.packedSize, bytes.size() - from));
    }

  private:
    explicit ArchiveReader(ArchiveSource source)
        : source_(std::make_unique<ArchiveSource>(std::move(source))) {}
    Status walk(const EntryVisitor& visit);

    // Behind a pointer, so that the pieces handed out stay valid when the reader moves.
    std::unique_ptr<ArchiveSource> source_;
    std::vector<Entry> entries_;
    std::uint64_t firstHeaderOffset_ = 0;
    std::uint64_t entriesEnd_ = 0;
    bool hasEndMarker_ = false;
    bool endsInCutEntry_ = false;
    Status walkStatus_;
    std::uint64_t walkErrorOffset_ = 0;

    friend class PackedWindow;
};

// The packed bytes of small entries that follow each other in an archive file, read ahead in one
// piece: a run of small files costs one read, not one each. One per thread; memory: one piece.
class PackedWindow {
  public:
    // Reads no further ahead than `end` (an offset in the archive) from now on: the end of the
    // entries the thread takes next.
    void readUpTo(std::uint64_t end) { limit_ = end; }
    // The entry's packed bytes, in pieces, as ArchiveReader::packedData gives them: from what was
    // read ahead when they are small.
    std::unique_ptr<ByteInput> packedData(const ArchiveReader& reader, const Entry& entry);

  private:
    static constexpr std::size_t kPiece = 128u << 10;
    static constexpr std::uint64_t kSmall = 32u << 10;  // larger entries are read as they go
    const ArchiveSource* source_ = nullptr;             // whose bytes are held
    std::vector<std::uint8_t> buffer_;
    std::span<const std::uint8_t> held_;
    std::uint64_t start_ = 0;
    std::uint64_t limit_ = UINT64_MAX;
};

// Offset of the first header in `bytes` (the stub scan), or Error::NotArchive; Error::Truncated
// when the only plausible header found runs past the end of the data.
Result<std::uint64_t> findFirstHeader(std::span<const std::uint8_t> bytes,
                                      std::uint64_t scanLimit = kStubScanLimit);

}  // namespace lha
