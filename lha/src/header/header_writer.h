// Builds the level-2 headers the engine writes for new entries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "codec/method.h"
#include "common/error.h"

namespace lha {

struct NewHeader {
    Method method = Method::Lh0;  // Lh0, Lh5, Lh6, Lh7 or Lhd (a folder)
    std::uint64_t packedSize = 0;
    std::uint64_t originalSize = 0;
    std::uint16_t crc = 0;   // CRC-16 of the original data
    std::int64_t mtime = 0;  // Unix seconds (UTC)
    // Exact CP932 text (lha/codepage.h), folders separated by '/'. A folder entry (Lhd) names
    // the folder itself.
    std::string path;
    std::uint16_t unixMode = 0100644;  // st_mode with its type bits
    // Exact CP932 text: a Unix symbolic link (Lhd, a link mode) to this target, written as Unix
    // tools write one, "name|target" in the name.
    std::string linkTarget;
};

// Level 2, OS id 'U', byte 19 = 0x20, extended headers 0x00 (header CRC), 0x01 (name), 0x02
// (folders, 0xFF-terminated), 0x46 (code page 932 for the names), for a path with characters
// CP932 cannot hold 0x44/0x45 (the exact names in UTF-16LE; 0x01/0x02 then hold a fallback with
// "_" for those characters), 0x42 (sizes of 4 GiB or more), 0x50 (mode: without it readers make
// up their own, lhasa 0600 and bsdtar 0666 for a file). Nothing a reader does not need: the base
// header already holds the Unix time (no 0x54), and owners (0x51) mean nothing on another
// system.
// The total size never has a zero low byte (old readers take that byte as the end marker):
// the CRC header then carries one extra byte. The header's length depends only on the path,
// on the options and on whether a size needs 0x42, so a placeholder built with the final
// original size can be overwritten in place once the packed size is known.
// Errors: UnsafeName for an empty, absolute or "."/".." component or a byte that cannot stand in
// a stored name (NUL, 0xFF); LimitExceeded when the header would pass 65535 bytes.
[[nodiscard]] Result<std::vector<std::uint8_t>> buildLevel2Header(const NewHeader& header);

}  // namespace lha
