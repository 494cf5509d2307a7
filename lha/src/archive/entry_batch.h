// New entries written as a batch on several threads: files are read and encoded piece by piece
// (codec/encoder.h) by worker threads, and written in order by the calling thread. The archive
// is byte for byte the same for every number of threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "archive/archive_writer.h"
#include "archive/atomic_file.h"
#include "codec/encoder.h"
#include "common/error.h"
#include "header/header_writer.h"

namespace lha {

// A header without data (`isFolder`: a folder, or a link whose header names its target), or a
// file read from `fsPath`. Views of text the caller keeps until writeEntries() returns: a tree's
// batch holds tens of thousands of these, and copies of their paths would double the plan.
struct EntryToWrite {
    std::string_view path;        // as NewHeader::path
    std::string_view linkTarget;  // as NewHeader::linkTarget
    const char* fsPath = "";      // NUL-terminated
    std::int64_t mtime = 0;
    std::uint16_t unixMode = 0100644;  // st_mode with its type bits
    bool isFolder = false;
    std::uint64_t size = 0;  // the file's size when planned: what is appended later is not taken
};

struct BatchFailure {
    std::size_t index;  // the entry that failed
    Error error;
    bool reading;  // its file could not be read, or shrank, or changed while being read
};

// Called on the calling thread after entry `index` is written, in order, and after every piece
// of `bytes` input. Returning false stops the batch (Error::Aborted for the entry in progress).
struct BatchProgress {
    std::function<bool(std::size_t index, const WrittenEntry& written)> entryDone;
    std::function<bool(std::uint64_t bytes)> bytesDone;
};

// Appends `entries` to `out` like writeFolderEntry() and writeFileEntry(): a file is stored
// (-lh0-) when its packed stream would not be smaller. Up to `threads` threads read and encode.
[[nodiscard]] std::optional<BatchFailure> writeEntries(AtomicFile& out,
                                                       std::span<const EntryToWrite> entries,
                                                       const EncoderOptions& options,
                                                       unsigned threads,
                                                       const BatchProgress& progress);

// The same for the `count` entries that entryAt(0 ... count - 1) describes, asked for on any of
// the threads, at once (it must only read), as often as needed: a plan of a tree need not be
// copied into a batch.
using EntryAt = std::function<EntryToWrite(std::size_t index)>;
[[nodiscard]] std::optional<BatchFailure> writeEntries(AtomicFile& out, std::size_t count,
                                                       const EntryAt& entryAt,
                                                       const EncoderOptions& options,
                                                       unsigned threads,
                                                       const BatchProgress& progress);

}  // namespace lha
