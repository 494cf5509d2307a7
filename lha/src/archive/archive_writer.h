// The pieces every archive rewrite is made of: raw copies of kept entries, new entries
// (compressed, or stored when that would not shrink them), and the end marker.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "archive/archive_reader.h"
#include "archive/atomic_file.h"
#include "archive/entry_data.h"
#include "codec/encoder.h"
#include "common/error.h"
#include "header/header_writer.h"

namespace lha {

// Copies every entry whose `keep` flag is set, byte for byte, from `sourceFd` (the file `reader`
// was opened on), after the data in front of the first header when `keepStub` (someone else's
// self-extractor keeps working). Neighbouring entries go in one copy. An end marker or trailing
// bytes are never copied. `progress` hears of the bytes copied, in pieces of a few MiB, and may
// stop the copy (Error::Cancelled).
[[nodiscard]] Status copyKeptEntries(AtomicFile& out, int sourceFd, const ArchiveReader& reader,
                                     const std::vector<bool>& keep, bool keepStub = true,
                                     const ByteProgress& progress = {});

// The bytes copyKeptEntries copies for the same arguments.
std::uint64_t keptBytes(const ArchiveReader& reader, const std::vector<bool>& keep,
                        bool keepStub = true);

struct WrittenEntry {
    Method method = Method::Lh0;
    std::uint64_t packedSize = 0;
};

// Appends one file entry. `header` carries the path, time and mode; method, sizes and CRC are
// filled in here. The data is compressed with `options` and stored (-lh0-) instead when the
// packed stream would not be smaller than the data.
[[nodiscard]] Result<WrittenEntry> writeFileEntry(AtomicFile& out, NewHeader header,
                                                  std::span<const std::uint8_t> data,
                                                  const EncoderOptions& options);

// The same, stored (-lh0-) without trying to compress.
[[nodiscard]] Result<WrittenEntry> writeStoredEntry(AtomicFile& out, NewHeader header,
                                                    std::span<const std::uint8_t> data);

// Appends a folder entry (-lhd-, no data).
[[nodiscard]] Status writeFolderEntry(AtomicFile& out, NewHeader header);

// The single 0x00 byte that ends an archive.
[[nodiscard]] Status writeEndMarker(AtomicFile& out);

}  // namespace lha
