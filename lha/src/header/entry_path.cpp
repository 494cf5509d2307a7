// Path reconstruction. Listing never fails on a name: bytes that cannot be converted are shown
// in a fallback form, and extraction decides later whether the name can be written.
#include "header/entry_path.h"

#include "lha/codepage.h"

namespace lha {
namespace {

void trimTrailingSlashes(std::string& path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
}

void trimLeadingSlashes(std::string& path) {
    std::size_t n = 0;
    while (n < path.size() && path[n] == '/') ++n;
    path.erase(0, n);
}

// The names in exact CP932 text (lha/codepage.h): a character CP932 cannot hold becomes its
// \u{X} escape, so that no two stored names meet in one path and extraction writes the name the
// archive holds.
std::optional<std::string> toCp932(std::string_view bytes, NameEncoding encoding,
                                   std::optional<std::uint32_t> codePage) {
    std::optional<std::string> utf8;
    switch (encoding) {
        case NameEncoding::Cp932:
            return std::string(bytes);
        case NameEncoding::Utf8:
            return utf8ToCp932Exact(bytes);
        case NameEncoding::EucJp:
            return eucJpToCp932(bytes);
        case NameEncoding::CodePage:
            utf8 = codePageToUtf8(codePage.value_or(932), bytes);
            break;
    }
    if (!utf8) return std::nullopt;
    return utf8ToCp932Exact(*utf8);
}

std::optional<std::string> utf16ToCp932(std::string_view utf16) {
    auto utf8 = utf16LeToUtf8(utf16);
    if (!utf8) return std::nullopt;
    return utf8ToCp932Exact(*utf8);
}

// UTF-16LE directory: 0xFFFF units separate components; they become '/' (0x2F 0x00).
std::string utf16Separators(std::string_view utf16) {
    std::string out;
    for (std::size_t i = 0; i + 1 < utf16.size(); i += 2) {
        auto lo = static_cast<std::uint8_t>(utf16[i]);
        auto hi = static_cast<std::uint8_t>(utf16[i + 1]);
        if ((lo == 0xFF && hi == 0xFF) || (hi == 0 && (lo == '\\' || lo == '/'))) {
            out += '/';
            out += '\0';
        } else {
            out += static_cast<char>(lo);
            out += static_cast<char>(hi);
        }
    }
    return out;
}

std::string cutAtNul(std::string_view bytes) {
    auto nul = bytes.find('\0');
    return std::string(nul == std::string_view::npos ? bytes : bytes.substr(0, nul));
}

}  // namespace

std::string normalizeSeparators(std::string_view bytes, bool cp932Aware) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto b = static_cast<std::uint8_t>(bytes[i]);
        if (cp932Aware && cp932CharLength(bytes, i, TrailByte::Valid) == 2) {
            out += bytes[i];
            out += bytes[i + 1];
            ++i;
        } else if (b == 0xFF || b == '\\' || b == '/') {
            out += '/';
        } else {
            out += bytes[i];
        }
    }
    return out;
}

NameEncoding detectNameEncoding(std::string_view bytes, std::uint8_t osId,
                                std::optional<std::uint32_t> codePage) {
    if (codePage) {
        if (*codePage == 932) return NameEncoding::Cp932;
        if (*codePage == 65001) return NameEncoding::Utf8;
        return NameEncoding::CodePage;
    }
    if (isAscii(bytes)) return NameEncoding::Cp932;
    // 0xFF separators are not part of any encoding: check the components only.
    std::string text;
    for (char c : bytes) text += static_cast<std::uint8_t>(c) == 0xFF ? '/' : c;
    const bool dosTool = osId == 'M';
    if (dosTool && isValidCp932(text)) return NameEncoding::Cp932;
    if (isValidUtf8(text)) return NameEncoding::Utf8;
    if (isValidCp932(text)) return NameEncoding::Cp932;
    if (eucJpToCp932(text)) return NameEncoding::EucJp;
    return NameEncoding::Cp932;
}

EntryPaths buildEntryPaths(const RawNames& raw) {
    EntryPaths result;
    const std::string name = cutAtNul(raw.name);  // Amiga tools put a comment after a NUL
    const std::string& directory = raw.directory;

    const NameEncoding encoding = detectNameEncoding(directory + name, raw.osId, raw.codePage);
    const bool cp932Aware = encoding == NameEncoding::Cp932 ||
                            (encoding == NameEncoding::CodePage && raw.codePage == 932u);

    std::string stored = normalizeSeparators(directory, cp932Aware);
    if (!stored.empty() && stored.back() != '/') stored += '/';
    const std::string storedName = normalizeSeparators(name, cp932Aware);
    result.nameEmpty = storedName.empty();
    stored += storedName;

    // The 8-bit names as text. Bytes that are not text in their code page (a Latin-1 name from a
    // Java or Unix tool) take a name that keeps them readable and recoverable, the one the list
    // shows and extraction writes.
    auto asText = [&](const std::string& bytes) {
        auto c = toCp932(bytes, encoding, raw.codePage);
        if (c && (encoding != NameEncoding::Cp932 || isValidCp932(*c))) return std::move(*c);
        result.byteFallback = true;
        return cp932ByteFallback(bytes);
    };
    std::string converted;
    bool fromUtf16 = false;
    if (raw.utf16Name || raw.utf16Directory) {
        // Windows tools put the exact name in UTF-16 and a lossy one in the 8-bit fields.
        const std::string storedDir = stored.substr(0, stored.size() - storedName.size());
        auto dirPart = raw.utf16Directory ? utf16ToCp932(utf16Separators(*raw.utf16Directory))
                                          : asText(storedDir);
        auto namePart =
            raw.utf16Name ? utf16ToCp932(utf16Separators(*raw.utf16Name)) : asText(storedName);
        if (dirPart && namePart) {
            if (!dirPart->empty() && dirPart->back() != '/') *dirPart += '/';
            converted = *dirPart + *namePart;
            fromUtf16 = true;
        }
    }
    if (!fromUtf16) {
        result.byteFallback = false;
        converted = asText(stored);
    }

    // Unix symlinks store "link|target" across the whole path.
    auto splitLink = [&](std::string& path, std::string* target) {
        auto bar = path.find('|');
        if (bar == std::string::npos) return false;
        if (target) *target = path.substr(bar + 1);
        path.resize(bar);
        return true;
    };
    result.path = std::move(converted);
    result.storedPath = std::move(stored);
    result.encoding = encoding;
    result.fromUtf16 = fromUtf16;
    if (splitLink(result.path, &result.linkTarget)) {
        result.hasLink = true;
        splitLink(result.storedPath, &result.storedLinkTarget);
    }
    trimTrailingSlashes(result.path);
    trimTrailingSlashes(result.storedPath);
    // Windows and Mac tools store paths from the root ("\\subdir\\file", "/Volume/dir/file").
    // Like tar, take them relative to the destination, here where the path is made, so that
    // the list shows exactly the path that extraction uses.
    trimLeadingSlashes(result.path);
    trimLeadingSlashes(result.storedPath);
    return result;
}

}  // namespace lha
