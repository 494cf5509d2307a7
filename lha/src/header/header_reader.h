// Reading one entry header of any level (0-3) with every check a safe reader makes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "common/error.h"
#include "header/entry.h"

namespace lha {

// A level-3 header may hold large extended headers; more than this is refused.
inline constexpr std::uint64_t kMaxHeaderBytes = 1u << 20;
inline constexpr std::size_t kMaxExtendedHeaders = 4096;
// Sizes from 64-bit fields beyond this (256 TiB, more than any file system here holds) are a
// limit, not data the file may still hold.
inline constexpr std::uint64_t kMaxEntrySize = std::uint64_t{1} << 48;

// The cheap test of the stub scan: a method id "-l??-" / "-p??-" at offset+2 and a level byte
// 0-3 at offset+20.
bool looksLikeHeader(std::span<const std::uint8_t> file, std::uint64_t offset) noexcept;

// Reads the header at `offset` of `file` (the whole archive). std::nullopt for the end marker
// (a 0x00 byte that does not start a level-2 header). Checks every size against the file, the
// level 0/1 checksum, the header CRC when present, and that the packed data ends inside the
// file. Errors: Truncated, BadHeader, and the limits TooManyExtendedHeaders, HeaderTooLarge,
// SizeTooLarge.
Result<std::optional<Entry>> readHeader(std::span<const std::uint8_t> file, std::uint64_t offset);

// The same for a header read into `window`, which holds the file's bytes from `offset` on (of a
// file of `fileSize` bytes). A window of kHeaderWindow bytes, or to the end of the file, gives
// the result readHeader() gives on the whole file; a shorter one may give Error::Truncated where
// a longer one would not, and never anything else that differs.
inline constexpr std::uint64_t kHeaderWindow = kMaxHeaderBytes + (1u << 17);
Result<std::optional<Entry>> readHeaderAt(std::span<const std::uint8_t> window,
                                          std::uint64_t offset, std::uint64_t fileSize);

// readHeaderAt() without the one check that the packed data ends inside the file: a header that
// is whole and passes every other check reads, even where the file cuts its data off. That is
// how a reader tells an entry it can still list (whose data alone fails) from a cut header.
Result<std::optional<Entry>> readHeaderAtWithoutDataCheck(std::span<const std::uint8_t> window,
                                                          std::uint64_t offset);

}  // namespace lha
