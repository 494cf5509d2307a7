// Level-2 header layout: see header_writer.h and the format note's level-2 table.
#include "header/header_writer.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "common/crc16.h"
#include "lha/codepage.h"

namespace lha {
namespace {

constexpr std::size_t kBaseSize = 26;  // common fields, CRC, OS id, size of the first ext. header
constexpr std::uint8_t kOsUnix = 'U';

void putLe(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

struct Extension {
    std::uint8_t type;
    std::vector<std::uint8_t> body;
};

std::vector<std::uint8_t> leBytes(std::uint64_t value, int bytes) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(bytes));
    putLe(out, 0, value, bytes);
    return out;
}

bool validComponent(std::string_view c) {
    if (c.empty() || c == "." || c == "..") return false;
    return std::none_of(c.begin(), c.end(), [](char ch) {
        auto b = static_cast<unsigned char>(ch);
        return b == 0x00 || b == 0xFF;
    });
}

void appendUtf16(std::vector<std::uint8_t>& out, std::string_view exactCp932) {
    const std::string utf16 = utf8ToUtf16Le(cp932ExactToUtf8(exactCp932).value_or("")).value_or("");
    out.insert(out.end(), utf16.begin(), utf16.end());
}

// The CP932 name written for readers that do not read the UTF-16 names (see codepage.h).
std::string fallbackOf(std::string_view exactCp932) {
    if (!hasCodePointEscape(exactCp932)) return std::string(exactCp932);
    return utf8ToCp932Fallback(cp932ExactToUtf8(exactCp932).value_or(""));
}

}  // namespace

Result<std::vector<std::uint8_t>> buildLevel2Header(const NewHeader& h) {
    // Split the path into folders and the file name; a folder entry keeps its name in 0x02.
    std::vector<std::string_view> parts;
    std::string_view rest = h.path;
    while (!rest.empty()) {
        auto slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        if (!validComponent(part)) return Error::UnsafeName;
        parts.push_back(part);
        if (slash == std::string_view::npos) break;
        rest.remove_prefix(slash + 1);
        if (rest.empty()) break;  // one trailing '/' is allowed
    }
    if (parts.empty()) return Error::UnsafeName;

    const bool isLink = !h.linkTarget.empty();
    const bool isFolder = h.method == Method::Lhd && !isLink;
    if (isLink &&
        (h.linkTarget.find_first_of(std::string_view("\0\xFF\\", 3)) != std::string::npos ||
         h.linkTarget.back() == '/' || h.path.find('|') != std::string::npos))
        return Error::UnsafeName;  // what a reader would take apart differently
    std::vector<std::string> folders(parts.begin(), parts.end() - (isFolder ? 0 : 1));
    std::string fileName = isFolder ? std::string() : std::string(parts.back());
    if (isLink) {
        // As Unix tools write a link: "name|target" split at its last '/' into the folders
        // (0x02) and the name (0x01), so the target's folders follow the link's own.
        std::string linkPath = fileName + "|" + h.linkTarget;
        for (auto slash = linkPath.find('/'); slash != std::string::npos;
             slash = linkPath.find('/')) {
            folders.push_back(linkPath.substr(0, slash));
            linkPath.erase(0, slash + 1);
        }
        fileName = linkPath;
    }
    const std::size_t folderCount = folders.size();

    // A name CP932 cannot hold (exact CP932 text with \u{X} escapes) is written exactly in the
    // UTF-16 names 0x44/0x45, beside a fallback in 0x01/0x02.
    const bool utf16 =
        std::any_of(parts.begin(), parts.end(),
                    [](std::string_view part) { return hasCodePointEscape(part); }) ||
        hasCodePointEscape(h.linkTarget);
    for (std::string_view part : parts)
        if (utf16 && !validComponent(fallbackOf(part))) return Error::UnsafeName;

    std::vector<Extension> ext;
    ext.push_back({0x00, {0, 0}});
    const std::string fileNameBytes = fallbackOf(fileName);
    ext.push_back({0x01, {fileNameBytes.begin(), fileNameBytes.end()}});
    if (folderCount > 0) {
        Extension dir{0x02, {}};
        for (std::size_t i = 0; i < folderCount; ++i) {
            const std::string folder = fallbackOf(folders[i]);
            dir.body.insert(dir.body.end(), folder.begin(), folder.end());
            dir.body.push_back(0xFF);
        }
        ext.push_back(std::move(dir));
    }
    // The names' code page: without it, readers take the bytes of a 'U' header for the locale's.
    ext.push_back({0x46, leBytes(932, 4)});
    // After 0x46: a reader that applies the code page to every name read so far would otherwise
    // take the UTF-16 names for CP932.
    if (utf16 && !fileName.empty()) {
        Extension name{0x44, {}};
        appendUtf16(name.body, fileName);
        ext.push_back(std::move(name));
    }
    if (utf16 && folderCount > 0) {
        Extension dir{0x45, {}};
        for (std::size_t i = 0; i < folderCount; ++i) {
            appendUtf16(dir.body, folders[i]);
            dir.body.push_back(0xFF);
            dir.body.push_back(0xFF);
        }
        ext.push_back(std::move(dir));
    }
    constexpr std::uint64_t kU32Max = std::numeric_limits<std::uint32_t>::max();
    const bool large = h.originalSize > kU32Max || h.packedSize > kU32Max;
    if (large) {
        Extension sizes{0x42, leBytes(h.packedSize, 8)};
        auto original = leBytes(h.originalSize, 8);
        sizes.body.insert(sizes.body.end(), original.begin(), original.end());
        ext.push_back(std::move(sizes));
    }
    ext.push_back({0x50, leBytes(h.unixMode, 2)});
    const auto time = std::clamp<std::int64_t>(h.mtime, 0, static_cast<std::int64_t>(kU32Max));

    std::size_t total = kBaseSize;
    for (const auto& e : ext) total += 3 + e.body.size();
    if (total % 256 == 0) {
        ext[0].body.push_back(0);  // readers use only the CRC's two bytes of the 0x00 body
        ++total;
    }
    if (total > 0xFFFF) return Error::LimitExceeded;

    std::vector<std::uint8_t> out(total, 0);
    putLe(out, 0, total, 2);
    auto id = methodId(h.method);
    std::copy(id.begin(), id.end(), out.begin() + 2);
    putLe(out, 7, large ? kU32Max : h.packedSize, 4);
    putLe(out, 11, large ? kU32Max : h.originalSize, 4);
    putLe(out, 15, static_cast<std::uint64_t>(time), 4);
    out[19] = 0x20;  // some readers refuse any other value at levels 1-3
    out[20] = 2;
    putLe(out, 21, isFolder ? 0 : h.crc, 2);
    out[23] = kOsUnix;

    std::size_t at = 24;
    for (const auto& e : ext) {
        putLe(out, at, 3 + e.body.size(), 2);  // size of this header, stored in the previous one
        at += 2;
        out[at++] = e.type;
        std::copy(e.body.begin(), e.body.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
        at += e.body.size();
    }
    putLe(out, at, 0, 2);  // no further extended header
    // The header CRC covers every header byte with its own two bytes still zero.
    putLe(out, kBaseSize + 1, crc16(out), 2);
    return out;
}

}  // namespace lha
