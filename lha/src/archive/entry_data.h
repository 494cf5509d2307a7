// An entry's data, decoded and checked: the one place where the CRC-16 is verified.
#pragma once

#include <cstdint>
#include <functional>

#include "archive/archive_reader.h"
#include "codec/sink.h"
#include "common/error.h"

namespace lha {

// Called with the number of bytes produced (or copied) since the last call; returning false
// stops the work, which then fails with Error::Cancelled.
using ByteProgress = std::function<bool(std::uint64_t bytes)>;

// Decodes `entry` into `sink` (directories and symlinks give nothing) and checks the stored
// CRC-16 over every byte. Errors: UnsupportedMethod, BadData, Truncated, CrcMismatch, or what
// the sink returned. Memory stays bounded by the method's window (and a few MiB of blocks).
// With `secondThread` a large entry's CRC and `sink` run on a thread of their own beside the
// decoder, and a third reads its packed data ahead; `progress` is still called on this one. With
// `window`, a small entry's packed data comes from what it read ahead (the thread's own).
Status readEntryData(const ArchiveReader& reader, const Entry& entry, OutputSink& sink,
                     const ByteProgress& progress = {}, bool secondThread = false,
                     PackedWindow* window = nullptr);

}  // namespace lha
