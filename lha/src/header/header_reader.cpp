// Header levels 0-3. Layouts (offsets from the header's first byte):
//   all:     2 method id[5], 7 packed/skip size u32, 11 original size u32, 15 time u32,
//            19 attribute u8, 20 level u8
//   level 0: 0 HS u8, 1 checksum u8, 21 N u8, 22 name[N], 22+N CRC u16, 24+N extended area
//   level 1: 0 HS u8, 1 checksum u8, 21 N u8, 22 name[N], 22+N CRC u16, 24+N OS id,
//            25+N first extended size u16, then extended headers, then data
//   level 2: 0 TS u16, 21 CRC u16, 23 OS id, 24 first extended size u16, 26 extended headers
//   level 3: 0 word size u16 (4), 21 CRC u16, 23 OS id, 24 TS u32, 28 first size u32, 32 ...
#include "header/header_reader.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "common/crc16.h"
#include "header/byte_reader.h"
#include "header/dos_time.h"
#include "header/entry_path.h"
#include "header/extended_headers.h"

namespace lha {
namespace {

constexpr std::size_t kCommonSize = 21;  // bytes 0..20, shared by every level
constexpr std::uint16_t kModeTypeMask = 0170000;
constexpr std::uint16_t kModeSymlink = 0120000;
constexpr std::uint16_t kModeDirectory = 0040000;

std::uint8_t checksum(std::span<const std::uint8_t> bytes) {
    unsigned sum = 0;
    for (auto b : bytes) sum += b;
    return static_cast<std::uint8_t>(sum & 0xFFu);
}

// CRC-16 of the header bytes with the two CRC bytes of the 0x00 extended header taken as zero.
std::uint16_t headerCrc(std::span<const std::uint8_t> header, std::size_t crcOffset) {
    std::uint16_t crc = crc16(header.first(crcOffset));
    const std::uint8_t zeros[2] = {0, 0};
    crc = crc16(zeros, crc);
    return crc16(header.subspan(crcOffset + 2), crc);
}

struct Common {
    char methodId[6] = {};
    std::uint32_t packedOrSkip = 0;
    std::uint32_t originalSize = 0;
    std::uint32_t time = 0;
    std::uint8_t attribute = 0;
    std::uint8_t level = 0;
};

Common readCommon(std::span<const std::uint8_t> h) {
    Common c;
    for (int i = 0; i < 5; ++i)
        c.methodId[i] = static_cast<char>(h[2 + static_cast<std::size_t>(i)]);
    c.packedOrSkip = readU32(h, 7);
    c.originalSize = readU32(h, 11);
    c.time = readU32(h, 15);
    c.attribute = h[19];
    c.level = h[20];
    return c;
}

// Applies what the extended headers say (names, sizes, times, modes) to the entry.
void applyExtended(const ExtendedFields& ext, Entry& entry, RawNames& names) {
    if (ext.name || ext.directory) entry.nameSource = Entry::NameSource::Extended;
    if (ext.name) names.name = *ext.name;
    if (ext.directory) names.directory = *ext.directory;
    names.utf16Name = ext.utf16Name;
    names.utf16Directory = ext.utf16Directory;
    names.codePage = ext.codePage;
    if (ext.dosAttribute) entry.dosAttribute = static_cast<std::uint8_t>(*ext.dosAttribute & 0xFFu);
    if (ext.unixMode) entry.unixMode = ext.unixMode;
    if (ext.uid) entry.uid = ext.uid;
    if (ext.gid) entry.gid = ext.gid;
    if (ext.unixTime) entry.mtime = *ext.unixTime;
    if (ext.filetimeWrite) entry.mtime = *ext.filetimeWrite;
    if (ext.unixTime || ext.filetimeWrite) {
        entry.hasTime = true;
        entry.dosTime = false;
    }
}

// Names, directory/symlink flags: the last step of every level.
void finishEntry(Entry& entry, const RawNames& names) {
    EntryPaths paths = buildEntryPaths(names);
    entry.path = std::move(paths.path);
    entry.setStoredPath(std::move(paths.storedPath));
    entry.fromUtf16 = paths.fromUtf16;
    entry.byteFallback = paths.byteFallback;
    if (paths.fromUtf16) entry.nameSource = Entry::NameSource::Utf16;
    entry.nameEncoding = paths.encoding;
    entry.codePage = names.codePage.value_or(0);
    const bool modeSaysLink = entry.unixMode && (*entry.unixMode & kModeTypeMask) == kModeSymlink;
    const bool modeSaysDir = entry.unixMode && (*entry.unixMode & kModeTypeMask) == kModeDirectory;
    // A link mode without a "|target" is still a link (one without target, refused later), not
    // an empty file.
    if (modeSaysLink || (entry.method == Method::Lhd && paths.hasLink && !modeSaysDir)) {
        entry.isSymlink = true;
        entry.setLinkTarget(std::move(paths.linkTarget));
    } else if (entry.method == Method::Lhd ||
               (paths.nameEmpty && !entry.path.empty() && entry.originalSize == 0)) {
        entry.isDirectory = true;
    } else if (paths.hasLink) {
        // Not a link after all: keep the '|' as part of the name, in both forms (the stored one
        // taken first: while it equals the path, it is the path).
        std::string stored = entry.storedPath() + '|' + paths.storedLinkTarget;
        entry.path += '|' + paths.linkTarget;
        entry.setStoredPath(std::move(stored));
    }
}

Status checkSizes(const Entry& entry, std::uint64_t fileSize) {
    if (entry.dataOffset > fileSize || entry.packedSize > fileSize - entry.dataOffset)
        return Error::Truncated;
    if (isStored(entry.method) && entry.packedSize != entry.originalSize) return Error::BadHeader;
    if (entry.method == Method::Lhd && entry.packedSize != 0) return Error::BadHeader;
    return {};
}

// What every level starts from.
Entry startEntry(const Common& c, std::uint64_t offset) {
    Entry entry;
    entry.level = c.level;
    entry.headerOffset = offset;
    entry.originalSize = c.originalSize;
    entry.packedSize = c.packedOrSkip;
    return entry;
}

// Levels 1-3: the extended-header chain within the first `limit` bytes of `rest`.
Result<ExtendedFields> readChain(std::span<const std::uint8_t> rest, std::uint64_t limit,
                                 std::size_t start, std::uint64_t firstSize, unsigned width) {
    auto ext =
        readExtendedHeaders(rest.first(static_cast<std::size_t>(limit)), start, firstSize, width);
    // A chain that runs past the header's own bounds but not past the file is a lying header.
    if (!ext && ext.error() == Error::Truncated && limit < rest.size()) return Error::BadHeader;
    return ext;
}

// Applies the chain to a header of `headerSize` bytes: its fields, where the data starts, the
// sizes it overrides, and its CRC over those bytes.
Status applyChain(const ExtendedFields& ext, std::span<const std::uint8_t> rest,
                  std::uint64_t headerSize, Entry& entry, RawNames& names) {
    applyExtended(ext, entry, names);
    entry.dataOffset = entry.headerOffset + headerSize;
    if (ext.packedSize) entry.packedSize = *ext.packedSize;
    if (ext.originalSize) entry.originalSize = *ext.originalSize;
    if (ext.headerCrc) {
        const auto whole = rest.first(static_cast<std::size_t>(headerSize));
        if (headerCrc(whole, ext.headerCrcOffset) != *ext.headerCrc) return Error::BadHeader;
    }
    if (entry.packedSize > kMaxEntrySize || entry.originalSize > kMaxEntrySize)
        return Error::SizeTooLarge;
    return {};
}

// The last step of every level: method, names, kind, and the sizes against the file.
Result<Entry> finishHeader(Entry entry, const RawNames& names, const Common& c,
                           std::uint64_t fileSize) {
    std::memcpy(entry.methodId, c.methodId, sizeof entry.methodId);
    entry.method = methodFromId(std::string_view(c.methodId, 5));
    // LHark writes its own stream under -lh7-; its level-1 headers carry a space as the OS id,
    // which no writer of the standard method uses.
    if (entry.method == Method::Lh7 && c.level == 1 && entry.osId == 0x20)
        entry.method = Method::Lhark;
    finishEntry(entry, names);
    if (auto s = checkSizes(entry, fileSize); !s) return s.error();
    return entry;
}

Result<Entry> readLevel0or1(std::span<const std::uint8_t> rest, std::uint64_t offset,
                            std::uint64_t fileSize, const Common& c) {
    const std::size_t hs = rest[0];
    const std::size_t baseSize = hs + 2;
    if (baseSize > rest.size()) return Error::Truncated;
    const auto base = rest.first(baseSize);
    if (baseSize < kCommonSize + 1) return Error::BadHeader;
    if (checksum(base.subspan(2)) != rest[1]) return Error::BadHeader;
    const std::size_t n = base[21];

    Entry entry = startEntry(c, offset);
    RawNames names;
    entry.mtime = dosTimeToUnix(c.time);
    entry.hasTime = isValidDosTime(c.time);
    entry.dosTime = true;
    if (c.level == 0) {
        // The CRC is absent only in the oldest form (HS = 20 + N).
        if (hs == 20 + n) {
            entry.hasCrc = false;
        } else if (hs < 22 + n) {
            return Error::BadHeader;
        } else {
            entry.crc = readU16(base, 22 + n);
        }
        names.name.assign(reinterpret_cast<const char*>(base.data()) + 22, n);
        entry.dosAttribute = c.attribute;
        const std::size_t areaStart = 24 + n;
        // PMarc keeps a free-text comment here, so its first byte is an OS id only in a
        // layout that is known.
        const bool pmarc = c.methodId[1] == 'p';
        if (entry.hasCrc && baseSize > areaStart) {
            const auto area = base.subspan(areaStart);
            const bool unixArea = area[0] == 'U' && area.size() >= 12;
            if (!pmarc || unixArea) entry.osId = area[0];
            // Unix LHA: 'U', minor version, mtime u32, mode u16, uid u16, gid u16.
            if (unixArea) {
                entry.mtime = readU32(area, 2);
                entry.hasTime = true;
                entry.dosTime = false;
                entry.unixMode = readU16(area, 6);
                entry.uid = readU16(area, 8);
                entry.gid = readU16(area, 10);
            }
        }
        entry.dataOffset = offset + baseSize;
        names.osId = entry.osId;
    } else {
        if (hs < 25 + n) return Error::BadHeader;
        names.name.assign(reinterpret_cast<const char*>(base.data()) + 22, n);
        entry.crc = readU16(base, 22 + n);
        entry.osId = base[24 + n];
        entry.dosAttribute = 0x20;
        names.osId = entry.osId;
        // Extended headers lie inside the skip size; allow no more than that and the limit.
        const std::uint64_t allowed = std::min<std::uint64_t>(
            {rest.size(), baseSize + std::uint64_t{c.packedOrSkip}, kMaxHeaderBytes});
        auto ext = readChain(rest, allowed, baseSize, readU16(base, 25 + n), 2);
        if (!ext) return ext.error();
        if (ext->totalSize > c.packedOrSkip) return Error::BadHeader;
        // The skip size covers the extended headers and the data.
        entry.packedSize = c.packedOrSkip - ext->totalSize;
        if (auto s = applyChain(*ext, rest, ext->chainEnd, entry, names); !s) return s.error();
    }
    return finishHeader(std::move(entry), names, c, fileSize);
}

Result<Entry> readLevel2or3(std::span<const std::uint8_t> rest, std::uint64_t offset,
                            std::uint64_t fileSize, const Common& c) {
    Entry entry = startEntry(c, offset);
    RawNames names;
    entry.mtime = static_cast<std::int64_t>(c.time);
    entry.dosAttribute = 0x20;
    entry.nameSource = Entry::NameSource::Extended;  // these levels keep no name in the base

    std::uint64_t totalSize;
    std::size_t chainStart;
    std::uint64_t firstSize;
    unsigned width;
    if (c.level == 2) {
        if (rest.size() < 26) return Error::Truncated;
        totalSize = readU16(rest, 0);
        if (totalSize < 26) return Error::BadHeader;
        chainStart = 26;
        firstSize = readU16(rest, 24);
        width = 2;
    } else {
        if (rest.size() < 32) return Error::Truncated;
        if (readU16(rest, 0) != 4) return Error::BadHeader;
        totalSize = readU32(rest, 24);
        if (totalSize < 32) return Error::BadHeader;
        if (totalSize > kMaxHeaderBytes) return Error::HeaderTooLarge;
        chainStart = 32;
        firstSize = readU32(rest, 28);
        width = 4;
    }
    if (totalSize > rest.size()) return Error::Truncated;
    entry.crc = readU16(rest, 21);
    entry.osId = rest[23];
    names.osId = entry.osId;

    // OS-9/68k LHa writes a level-2 size 2 short of the real header: let the chain run 2 past.
    const std::uint64_t chainLimit =
        std::min<std::uint64_t>(rest.size(), c.level == 2 ? totalSize + 2 : totalSize);
    auto ext = readChain(rest, chainLimit, chainStart, firstSize, width);
    if (!ext) return ext.error();
    const std::uint64_t headerSize = std::max<std::uint64_t>(totalSize, ext->chainEnd);
    if (auto s = applyChain(*ext, rest, headerSize, entry, names); !s) return s.error();
    return finishHeader(std::move(entry), names, c, fileSize);
}

}  // namespace

bool looksLikeHeader(std::span<const std::uint8_t> file, std::uint64_t offset) noexcept {
    if (offset > file.size() || file.size() - offset < kCommonSize) return false;
    const auto h = file.subspan(static_cast<std::size_t>(offset), kCommonSize);
    return h[2] == '-' && (h[3] == 'l' || h[3] == 'p') && h[6] == '-' && h[20] <= 3;
}

Result<std::optional<Entry>> readHeaderAt(std::span<const std::uint8_t> window,
                                          std::uint64_t offset, std::uint64_t fileSize) {
    if (window.empty()) return Error::Truncated;
    const bool plausible = looksLikeHeader(window, 0);
    // A 0x00 first byte ends the archive, unless a level-2 header whose size has a zero low byte
    // starts here (older writers did not pad those).
    if (window[0] == 0 && !(plausible && window[20] == 2)) return std::optional<Entry>{};
    if (!plausible) return window.size() < kCommonSize ? Error::Truncated : Error::BadHeader;
    const Common c = readCommon(window.first(kCommonSize));
    Result<Entry> entry = c.level <= 1 ? readLevel0or1(window, offset, fileSize, c)
                                       : readLevel2or3(window, offset, fileSize, c);
    if (!entry) {
        // A level-2 candidate at a 0x00 byte that does not parse is the end marker after all.
        if (window[0] == 0) return std::optional<Entry>{};
        return entry.error();
    }
    return std::optional<Entry>(std::move(entry).value());
}

Result<std::optional<Entry>> readHeaderAtWithoutDataCheck(std::span<const std::uint8_t> window,
                                                          std::uint64_t offset) {
    // The file size feeds only that check: a file without end holds any data.
    return readHeaderAt(window, offset, std::numeric_limits<std::uint64_t>::max());
}

Result<std::optional<Entry>> readHeader(std::span<const std::uint8_t> file, std::uint64_t offset) {
    if (offset >= file.size()) return Error::Truncated;
    return readHeaderAt(file.subspan(static_cast<std::size_t>(offset)), offset, file.size());
}

}  // namespace lha
