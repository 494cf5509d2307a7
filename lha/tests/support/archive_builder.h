// Crafts LHA archives for tests, with every field under the test's control: all header levels,
// extended headers, raw names, sizes, checksums and CRCs (valid unless overridden), a stub in
// front, trailing bytes, truncation. Fields are written as given; nothing is validated.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/files.h"

namespace lha::test {

Bytes toBytes(std::string_view text);

struct ExtHeader {
    std::uint8_t type = 0;
    Bytes body;
    // Written in place of the true size of this header (in the previous header's next-size
    // field, or the base header's first-size field).
    std::optional<std::uint64_t> sizeOverride;
};

struct EntrySpec {
    int level = 2;
    std::string method = "-lh0-";
    Bytes packed;                   // the data bytes as stored after the header
    std::optional<Bytes> original;  // for the CRC when the method compresses; default: packed
    std::string name;               // raw bytes: level 0 full path, else the file name
    std::optional<std::string> directory;  // raw bytes of 0x02 (0xFF separators), levels 1-3
    std::uint32_t time = 0x2B2C6A00;       // level 0/1 DOS time, level 2/3 Unix time
    std::uint8_t attribute = 0x20;
    std::uint8_t osId = 'M';
    std::vector<ExtHeader> extra;  // after 0x00, 0x01 and 0x02, in this order
    Bytes level0Area;              // level 0: bytes after the CRC (extension area)
    bool headerCrc = true;         // levels 1-3: write a 0x00 extended header first

    // Overrides of computed fields (the header stays otherwise consistent).
    std::optional<std::uint32_t> packedSizeField;    // offset 7 (level 1: skip size)
    std::optional<std::uint32_t> originalSizeField;  // offset 11
    std::optional<std::uint16_t> dataCrc;
    std::optional<std::uint16_t> headerCrcValue;
    std::optional<std::uint8_t> checksum;          // level 0/1
    std::optional<std::uint8_t> headerSizeByte;    // level 0/1 HS
    std::optional<std::uint8_t> nameLength;        // level 0/1 N
    std::optional<std::uint64_t> totalHeaderSize;  // level 2 (u16) / level 3 (u32)
    std::optional<std::uint16_t> wordSize;         // level 3 offset 0
    std::optional<std::uint8_t> levelByte;         // offset 20
    bool padLowByteZero = true;  // level 2: add the pad byte when TS would end in 0x00
};

// The bytes of one entry: header and data.
Bytes buildEntry(const EntrySpec& entrySpec);

class ArchiveBuilder {
  public:
    ArchiveBuilder& stub(Bytes bytes);
    ArchiveBuilder& add(EntrySpec entrySpec);
    ArchiveBuilder& endMarker(bool present);
    ArchiveBuilder& trailing(Bytes bytes);
    // Cut the finished archive to this many bytes.
    ArchiveBuilder& truncateTo(std::size_t size);
    Bytes build() const;
    void writeTo(const std::string& path) const;

  private:
    Bytes stub_;
    std::vector<EntrySpec> entries_;
    bool endMarker_ = true;
    Bytes trailing_;
    std::optional<std::size_t> truncate_;
};

// Common shapes.
EntrySpec storedFile(std::string name, std::string_view content, int level = 2);
EntrySpec directoryEntry(std::string directory, int level = 2);  // directory: "a\xFF" or "a/b"
// A Unix symlink "link -> target" as the Unix LHA writes it.
EntrySpec symlinkEntry(std::string link, std::string target, int level = 2);

}  // namespace lha::test
