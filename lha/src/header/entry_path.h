// Reconstructing an entry's path from the name fields of its header: separators, encodings,
// the CP932 0x5C rule, Amiga comments and Unix symlink targets.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lha {

// The name fields of one header, as stored.
struct RawNames {
    std::string name;                           // base-header name or extended header 0x01
    std::string directory;                      // extended header 0x02
    std::optional<std::string> utf16Name;       // 0x44, UTF-16LE
    std::optional<std::string> utf16Directory;  // 0x45, UTF-16LE, 0xFFFF separators
    std::optional<std::uint32_t> codePage;      // 0x46
    std::uint8_t osId = 0;
};

enum class NameEncoding : std::uint8_t { Cp932, Utf8, EucJp, CodePage };

struct EntryPaths {
    std::string path;              // CP932, '/' between folders, no trailing '/'
    std::string storedPath;        // stored bytes with separators made '/', no trailing '/'
    std::string linkTarget;        // the part after the first '|' (CP932), when hasLink
    std::string storedLinkTarget;  // the same part of the stored bytes
    bool hasLink = false;
    bool nameEmpty = false;  // the file-name part was empty (a directory header)
    NameEncoding encoding = NameEncoding::Cp932;  // of the 8-bit names
    bool fromUtf16 = false;                       // path came from the UTF-16 names
    // The names are not text in their code page: path is their cp932ByteFallback() form.
    bool byteFallback = false;
};

// Replaces 0xFF, '/' and '\' by '/'. With `cp932Aware`, a '\' that is the second byte of a
// CP932 double-byte character stays (0x955C is a kanji, not "0x95" + separator).
std::string normalizeSeparators(std::string_view bytes, bool cp932Aware);

// How the 8-bit names are encoded: the 0x46 code page when present, else what the bytes prove
// (valid UTF-8, valid CP932, valid EUC-JP), with CP932 first for DOS/Windows tools.
NameEncoding detectNameEncoding(std::string_view bytes, std::uint8_t osId,
                                std::optional<std::uint32_t> codePage);

EntryPaths buildEntryPaths(const RawNames& raw);

}  // namespace lha
