// iconv-based conversions with a strict error policy: every failure is reported, none repaired.
#include "common/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <string>
#include <vector>

namespace lha {
namespace {

std::optional<std::string> convert(const char* to, const char* from, std::string_view input) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string output;
    std::vector<char> in(input.begin(), input.end());
    char* inPtr = in.data();
    std::size_t inLeft = in.size();
    char buffer[1024];
    bool ok = true;
    while (inLeft > 0) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        std::size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        output.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        if (rc == static_cast<std::size_t>(-1)) {
            if (errno == E2BIG) continue;
            ok = false;  // EILSEQ: invalid or unconvertible; EINVAL: cut sequence at the end
            break;
        }
        // A nonzero rc counts irreversible (approximate) conversions: refuse them too.
        if (rc != 0) {
            ok = false;
            break;
        }
    }
    if (ok) {
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        if (iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
            ok = false;
        output.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    return output;
}

}  // namespace

std::optional<std::string> cp932ToUtf8(std::string_view cp932) {
    if (isAscii(cp932)) return std::string(cp932);
    return convert("UTF-8", "CP932", cp932);
}

std::optional<std::string> utf8ToCp932(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    return convert("CP932", "UTF-8", utf8);
}

std::optional<std::string> eucJpToCp932(std::string_view eucJp) {
    if (isAscii(eucJp)) return std::string(eucJp);
    // EUC-JP-MS holds the same extensions as CP932 (NEC and IBM rows).
    auto result = convert("CP932", "EUC-JP-MS", eucJp);
    if (!result) result = convert("CP932", "EUC-JP", eucJp);
    return result;
}

std::optional<std::string> utf16LeToCp932(std::string_view utf16le) {
    if (utf16le.size() % 2 != 0) return std::nullopt;
    return convert("CP932", "UTF-16LE", utf16le);
}

std::optional<std::string> codePageToCp932(std::uint32_t codePage, std::string_view text) {
    if (codePage == 932 || isAscii(text)) {
        if (codePage == 932 && !isValidCp932(text)) return std::nullopt;
        return std::string(text);
    }
    if (codePage == 65001) return utf8ToCp932(text);
    if (codePage == 20932 || codePage == 51932) return eucJpToCp932(text);
    std::string from = "CP" + std::to_string(codePage);
    return convert("CP932", from.c_str(), text);
}

bool isAscii(std::string_view text) noexcept {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool isValidUtf8(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<std::uint8_t>(text[i]);
        std::size_t extra;
        std::uint32_t cp;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
            cp = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            cp = b & 0x0Fu;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            cp = b & 0x07u;
        } else {
            return false;
        }
        if (i + extra >= text.size()) return false;
        for (std::size_t k = 1; k <= extra; ++k) {
            auto c = static_cast<std::uint8_t>(text[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3Fu);
        }
        if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += extra + 1;
    }
    return true;
}

bool isValidCp932(std::string_view text) {
    if (isAscii(text)) return true;
    return convert("UTF-8", "CP932", text).has_value();
}

std::size_t cp932PrefixLength(std::string_view text, std::size_t maxBytes) noexcept {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t width = isCp932LeadByte(static_cast<std::uint8_t>(text[i])) ? 2 : 1;
        if (i + width > maxBytes) break;
        i += width;
    }
    return i < text.size() ? i : text.size();
}

}  // namespace lha
