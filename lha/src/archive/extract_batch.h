// Entries extracted as a batch on several threads: the extractor's plan (extractor.h) gives runs
// of files to worker threads, and everything said about the entries, the progress and the
// entries the plan keeps on the calling thread come from the calling thread, in archive order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/extractor.h"
#include "common/error.h"

namespace lha {

// Called on the calling thread. Entry k (of the targets) has its turn in order, between
// entryStarts(k) and entryEnds(k), where its outcome() comes, or callerEntry(k) for a null
// target. After a stop no entry has its turn; the outcomes of those other threads finished
// still come, in order.
struct ExtractProgress {
    std::function<bool()> cancelled;                     // the caller asks to stop
    std::function<bool(std::uint64_t bytes)> bytesDone;  // written; false stops
    std::function<void(std::size_t k)> entryStarts;
    std::function<void(std::size_t k, const Result<ExtractOutcome>& outcome)> outcome;
    std::function<void(std::size_t k)> callerEntry;
    std::function<void(std::size_t k)> entryEnds;
};

// Extracts `targets` (in archive order; null: left to the caller, in its turn) with up to
// `threads` threads. The symlinks and folder modes stay for extractor.finish().
void extractEntries(Extractor& extractor, const ArchiveReader& reader,
                    const std::vector<const Entry*>& targets, unsigned threads,
                    const ExtractProgress& progress);

}  // namespace lha
