// Archive crafting for tests. Layouts as in header/header_reader.cpp.
#include "support/archive_builder.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/crc16.h"

namespace lha::test {
namespace {

// Turns entry descriptions into LHA archive bytes for tests, either well formed or wrong in chosen
// fields. Each entry's header is laid out for its level with zeroed space first, then filled by
// offset in little-endian order, so the put helpers need a buffer that already reaches past the
// field. Override fields replace only the value written, while the real sizes still drive the
// layout. Checksums and CRCs come last because they cover the other fields.
void put16(Bytes& b, std::size_t at, std::uint64_t v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
void put32(Bytes& b, std::size_t at, std::uint64_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, (v >> 16) & 0xFFFF);
}
void putWidth(Bytes& b, std::size_t at, std::uint64_t v, unsigned width) {
    width == 2 ? put16(b, at, v) : put32(b, at, v);
}

// Fills bytes 2 to 20, which sit at the same offsets in every level, so `h` must already hold at
// least 21 bytes. A method shorter than five characters leaves zeros behind it.
void writeCommon(Bytes& h, const EntrySpec& s, std::uint64_t packedField) {
    for (std::size_t i = 0; i < 5 && i < s.method.size(); ++i)
        h[2 + i] = static_cast<std::uint8_t>(s.method[i]);
    put32(h, 7, s.packedSizeField.value_or(static_cast<std::uint32_t>(packedField)));
    // Without separate original content the packed bytes count as the original, which is right for
    // stored entries; a compressed entry has to set `original` for its size and CRC to match.
    const Bytes& original = s.original ? *s.original : s.packed;
    put32(h, 11, s.originalSizeField.value_or(static_cast<std::uint32_t>(original.size())));
    put32(h, 15, s.time);
    h[19] = s.attribute;
    h[20] = s.levelByte.value_or(static_cast<std::uint8_t>(s.level));
}

std::uint16_t dataCrc(const EntrySpec& s) {
    if (s.dataCrc) return *s.dataCrc;
    const Bytes& original = s.original ? *s.original : s.packed;
    return crc16(original);
}

// The extended headers of levels 1-3: 0x00 (CRC, patched later), 0x01 (name, levels 2/3),
// 0x02, then the extras.
std::vector<ExtHeader> chainOf(const EntrySpec& s) {
    std::vector<ExtHeader> chain;
    // Two zero bytes hold the place of the CRC, so the header already has its final length when
    // the CRC is computed.
    if (s.headerCrc) chain.push_back({0x00, Bytes{0, 0}, std::nullopt});
    if (s.level >= 2) chain.push_back({0x01, toBytes(s.name), std::nullopt});
    if (s.directory) chain.push_back({0x02, toBytes(*s.directory), std::nullopt});
    for (const auto& e : s.extra) chain.push_back(e);
    return chain;
}

// Appends the chain to `h`; the first size goes to `firstSizeAt`. Returns the offset of the
// CRC bytes of 0x00 (0 when absent) and adds the total size to `total`.
std::size_t appendChain(Bytes& h, const std::vector<ExtHeader>& chain, std::size_t firstSizeAt,
                        unsigned width, std::uint64_t& total) {
    std::size_t sizeAt = firstSizeAt;
    std::size_t crcAt = 0;
    for (const auto& e : chain) {
        // A size counts the type byte, the body and the size field of the following header: a
        // 4-byte directory at width 2 gives 1 + 4 + 2 = 7.
        const std::uint64_t size = 1 + e.body.size() + width;
        putWidth(h, sizeAt, e.sizeOverride.value_or(size), width);
        const std::size_t start = h.size();
        h.push_back(e.type);
        h.insert(h.end(), e.body.begin(), e.body.end());
        h.resize(h.size() + width, 0);
        if (e.type == 0x00 && crcAt == 0 && e.body.size() >= 2) crcAt = start + 1;
        // Each header ends with the size field of the next one, so the field to fill moves along;
        // after the last header it gets 0, which ends the chain.
        sizeAt = h.size() - width;
        total += size;
    }
    putWidth(h, sizeAt, 0, width);
    return crcAt;
}

// Must run after every other header field is set and before the packed data is appended, since the
// CRC covers all of `h` with its own two bytes as zero.
void patchHeaderCrc(Bytes& h, std::size_t crcAt, const EntrySpec& s) {
    if (crcAt == 0) return;
    put16(h, crcAt, 0);
    put16(h, crcAt, s.headerCrcValue.value_or(crc16(h)));
}

}  // namespace

Bytes toBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes buildEntry(const EntrySpec& s) {
    Bytes h;
    if (s.level == 0 || s.level == 1) {
        const std::size_t n = s.name.size();
        // For the name "a.txt" (n = 5) at level 1 the base is 32 bytes: data CRC at 27, OS byte at
        // 29, first extended size at 30, and a header size byte of 30.
        const std::size_t baseSize = s.level == 0 ? 24 + n + s.level0Area.size() : 27 + n;
        h.assign(baseSize, 0);
        h[21] = s.nameLength.value_or(static_cast<std::uint8_t>(n));
        for (std::size_t i = 0; i < n; ++i) h[22 + i] = static_cast<std::uint8_t>(s.name[i]);
        put16(h, 22 + n, dataCrc(s));
        std::uint64_t total = 0;
        std::size_t crcAt = 0;
        if (s.level == 0) {
            std::copy(s.level0Area.begin(), s.level0Area.end(),
                      h.begin() + static_cast<long>(24 + n));
        } else {
            h[24 + n] = s.osId;
            crcAt = appendChain(h, chainOf(s), 25 + n, 2, total);
        }
        // At level 1 the packed size field also counts the extended headers: 5 data bytes and one
        // 7-byte header give 12. At level 0 `total` stays 0. This has to precede the checksum,
        // which sums these bytes.
        writeCommon(h, s, total + s.packed.size());
        h[0] = s.headerSizeByte.value_or(static_cast<std::uint8_t>(baseSize - 2));
        unsigned sum = 0;
        // The sum covers only the base header, so patching the CRC in the extended headers
        // afterwards does not disturb it.
        for (std::size_t i = 2; i < baseSize; ++i) sum += h[i];
        h[1] = s.checksum.value_or(static_cast<std::uint8_t>(sum & 0xFF));
        patchHeaderCrc(h, crcAt, s);
    } else {
        const unsigned width = s.level == 2 ? 2 : 4;
        const std::size_t baseSize = s.level == 2 ? 26 : 32;
        h.assign(baseSize, 0);
        put16(h, 21, dataCrc(s));
        h[23] = s.osId;
        std::uint64_t total = 0;
        const std::size_t crcAt = appendChain(h, chainOf(s), s.level == 2 ? 24 : 28, width, total);
        // A 256-byte header would begin with a zero low byte, the same byte that marks the end of
        // the archive; one padding byte makes it 257. It must be added before the size and CRC are
        // written.
        if (s.level == 2 && s.padLowByteZero && (h.size() & 0xFF) == 0) h.push_back(0);
        writeCommon(h, s, s.packed.size());
        if (s.level == 2) {
            put16(h, 0, s.totalHeaderSize.value_or(h.size()));
        } else {
            put16(h, 0, s.wordSize.value_or(4));
            put32(h, 24, s.totalHeaderSize.value_or(h.size()));
        }
        patchHeaderCrc(h, crcAt, s);
    }
    h.insert(h.end(), s.packed.begin(), s.packed.end());
    return h;
}

ArchiveBuilder& ArchiveBuilder::stub(Bytes bytes) {
    stub_ = std::move(bytes);
    return *this;
}
ArchiveBuilder& ArchiveBuilder::add(EntrySpec entrySpec) {
    entries_.push_back(std::move(entrySpec));
    return *this;
}
ArchiveBuilder& ArchiveBuilder::endMarker(bool present) {
    endMarker_ = present;
    return *this;
}
ArchiveBuilder& ArchiveBuilder::trailing(Bytes bytes) {
    trailing_ = std::move(bytes);
    return *this;
}
ArchiveBuilder& ArchiveBuilder::truncateTo(std::size_t size) {
    truncate_ = size;
    return *this;
}

Bytes ArchiveBuilder::build() const {
    Bytes out = stub_;
    for (const auto& e : entries_) {
        Bytes b = buildEntry(e);
        out.insert(out.end(), b.begin(), b.end());
    }
    if (endMarker_) out.push_back(0);
    out.insert(out.end(), trailing_.begin(), trailing_.end());
    // Only ever shortens: a limit at or beyond the full size changes nothing. The cut applies to
    // everything, end marker and trailing bytes included.
    if (truncate_ && *truncate_ < out.size()) out.resize(*truncate_);
    return out;
}

void ArchiveBuilder::writeTo(const std::string& path) const {
    writeFile(path, build());
}

EntrySpec storedFile(std::string name, std::string_view content, int level) {
    EntrySpec s;
    s.level = level;
    s.method = "-lh0-";
    s.name = std::move(name);
    s.packed = toBytes(content);
    return s;
}

EntrySpec directoryEntry(std::string directory, int level) {
    EntrySpec s;
    s.level = level;
    s.method = "-lhd-";
    // Level 0 has no extended headers, so the directory travels in the name field. The text is
    // stored unchanged, separators included.
    if (level == 0) {
        s.name = std::move(directory);
    } else {
        s.directory = std::move(directory);
    }
    return s;
}

EntrySpec symlinkEntry(std::string link, std::string target, int level) {
    EntrySpec s;
    s.level = level;
    s.method = "-lhd-";
    s.osId = 'U';
    s.name = link + "|" + target;
    // The Unix mode of a symbolic link with all permissions, 0xA1FF, stored low byte first as FF
    // A1.
    const std::uint16_t mode = 0120777;
    if (level == 0) {
        // The level 0 layout never writes `osId`, so the 'U' has to open this area itself; the
        // mode sits at its bytes 6 and 7.
        s.level0Area = {'U',
                        0,
                        0,
                        0,
                        0,
                        0,
                        static_cast<std::uint8_t>(mode & 0xFF),
                        static_cast<std::uint8_t>(mode >> 8),
                        0,
                        0,
                        0,
                        0};
    } else {
        s.extra.push_back(
            {0x50,
             Bytes{static_cast<std::uint8_t>(mode & 0xFF), static_cast<std::uint8_t>(mode >> 8)},
             std::nullopt});
    }
    return s;
}

}  // namespace lha::test
