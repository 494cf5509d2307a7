// The extended-header chain of levels 1-3: framing, limits, and the fields they carry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "common/error.h"
#include "header/entry_path.h"

namespace lha {

struct ExtendedFields {
    std::optional<std::string> name;  // 0x01
    std::optional<std::string> directory;
    std::optional<std::string> utf16Name;
    std::optional<std::string> utf16Directory;
    std::optional<std::uint32_t> codePage;
    std::optional<std::uint16_t> headerCrc;  // 0x00
    std::size_t headerCrcOffset = 0;         // of its two bytes, from the header start
    std::optional<std::uint16_t> dosAttribute;
    std::optional<std::int64_t> filetimeWrite;  // 0x41, as Unix seconds
    std::optional<std::uint64_t> packedSize;    // 0x42
    std::optional<std::uint64_t> originalSize;
    std::optional<std::uint16_t> unixMode;
    std::optional<std::uint16_t> uid;
    std::optional<std::uint16_t> gid;
    std::optional<std::int64_t> unixTime;  // 0x54
    std::uint64_t totalSize = 0;           // sum of the sizes of every extended header
    std::uint64_t chainEnd = 0;            // offset just past the last one, from the header start
};

// Walks the chain that starts at `start` within `header` (the header's bytes from its first
// byte up to the end of the file or of its declared size, whichever the caller allows), with
// the first size `firstSize` and size fields of `sizeWidth` bytes (2 or 4).
Result<ExtendedFields> readExtendedHeaders(std::span<const std::uint8_t> header, std::size_t start,
                                           std::uint64_t firstSize, unsigned sizeWidth);

}  // namespace lha
