// How a self-extractor of ours is laid out, so that readers which look for the first header only
// near the start of a file (some stop after 64 KiB; our stub is larger) find it at once:
//
//   [ELF header: 64 bytes][entries, end marker][zeros to a page boundary][stub program]
//
// The ELF header is the stub's own with its program-header offset moved past the archive (and no
// section headers, and a zero object-file version); the stub follows at a page-aligned offset with
// every segment's file offset moved by the same amount, so it loads exactly as before. Readers see
// a 64-byte "stub", the archive, and trailing bytes after the end marker, which they ignore.
#pragma once

#include <cstdint>
#include <span>

#include "archive/atomic_file.h"
#include "common/error.h"

namespace lha {

inline constexpr std::uint64_t kSelfExtractorArchiveOffset = 64;

// True for a file in this layout: an ELF64 header followed by the first LHA header.
bool isSelfExtractorLayout(std::span<const std::uint8_t> bytes, std::uint64_t firstHeaderOffset);

// Reserves the ELF header's place; the archive is written behind it.
[[nodiscard]] Status beginSelfExtractor(AtomicFile& out);

// Once the archive (with its end marker) is written: pads, appends `stub` with its segments
// moved, and writes the moved ELF header in front. Error::BadHeader when `stub` is not a 64-bit
// little-endian ELF program.
[[nodiscard]] Status finishSelfExtractor(AtomicFile& out, std::span<const std::uint8_t> stub);

}  // namespace lha
