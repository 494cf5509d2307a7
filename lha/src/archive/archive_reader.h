// Opening an archive and walking its entries: stub scan, every header check, the end marker.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "archive/mapped_file.h"
#include "common/error.h"
#include "header/entry.h"

namespace lha {

// How far the stub scan looks for the first header (self-extractor stubs of 66 KB exist).
inline constexpr std::uint64_t kStubScanLimit = 4u << 20;

class ArchiveReader {
  public:
    // Maps `path` (file-system path, UTF-8) and walks every entry. Errors: Io (cannot open),
    // NotArchive (no header in the scanned range), Truncated when the first header found runs
    // past the end of the file. A broken header after at least one good entry does not fail
    // the open: the good entries are kept and walkStatus() tells what stopped the walk.
    static Result<ArchiveReader> open(const std::string& path);
    // The same over bytes the caller keeps alive (tests, fuzzing).
    static Result<ArchiveReader> fromBytes(std::span<const std::uint8_t> bytes);

    const std::vector<Entry>& entries() const { return entries_; }
    std::span<const std::uint8_t> bytes() const { return bytes_; }

    // Offset of the first header = length of the stub in front of it (0 for a plain archive).
    std::uint64_t firstHeaderOffset() const { return firstHeaderOffset_; }
    // Offset just after the last good entry: where the end marker is (or should be).
    std::uint64_t entriesEnd() const { return entriesEnd_; }
    bool hasEndMarker() const { return hasEndMarker_; }

    // Success when the walk ended at an end marker or exactly at the end of the file; otherwise
    // the error of the header at walkErrorOffset() (Truncated, BadHeader, LimitExceeded, ...).
    Status walkStatus() const { return walkStatus_; }
    std::uint64_t walkErrorOffset() const { return walkErrorOffset_; }

    // The packed bytes of an entry (inside bytes(); checked when the entry was read).
    std::span<const std::uint8_t> packedData(const Entry& entry) const {
        return bytes_.subspan(entry.dataOffset, entry.packedSize);
    }

  private:
    Status walk();
    void walkEntries();
    Status adoptPayloadAfterStub();

    MappedFile file_;
    std::span<const std::uint8_t> bytes_;
    std::vector<Entry> entries_;
    std::uint64_t firstHeaderOffset_ = 0;
    std::uint64_t entriesEnd_ = 0;
    bool hasEndMarker_ = false;
    Status walkStatus_;
    std::uint64_t walkErrorOffset_ = 0;
};

// Offset of the first header in `bytes` (the stub scan), or Error::NotArchive; Error::Truncated
// when the only plausible header found runs past the end of the data.
Result<std::uint64_t> findFirstHeader(std::span<const std::uint8_t> bytes,
                                      std::uint64_t scanLimit = kStubScanLimit);

}  // namespace lha
