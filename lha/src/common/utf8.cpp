/*
 * Decodes and encodes UTF-8 one code point at a time. The whole-text decoder and the validity
 * check both step through nextCodePoint, so they accept exactly the same text. The encoders do no
 * such checking.
 */
#include "common/utf8.h"

#include <cstdint>

#include "lha/codepage.h"

namespace lha {

// Needs i < text.size(). On failure i stays at the lead byte, as it moves only after every check.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& i) {
    auto b = static_cast<std::uint8_t>(text[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    std::size_t extra;
    char32_t cp;
    // 0xC0 and 0xC1 could only begin overlong forms, and 0x80-0xBF are continuation bytes.
    if (b >= 0xC2 && b <= 0xDF) {
        extra = 1;
        cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
        extra = 2;
        cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
        extra = 3;
        cp = b & 0x07u;
    } else {
        return std::nullopt;
    }
    // i + extra is the index of the last byte needed.
    if (i + extra >= text.size()) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
        auto c = static_cast<std::uint8_t>(text[i + k]);
        if ((c & 0xC0) != 0x80) return std::nullopt;
        // E3 81 82: 0x3, then 0xC1, then 0x3042.
        cp = (cp << 6) | (c & 0x3Fu);
    }
    // E0 80 80 gives 0, which is overlong; F4 90 80 80 gives 0x110000, past the last code point.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    i += extra + 1;
    return cp;
}

std::optional<std::vector<char32_t>> decodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto cp = nextCodePoint(text, i);
        if (!cp) return std::nullopt;
        out.push_back(*cp);
    }
    return out;
}

// The caller must pass a valid code point: a surrogate would be written as three bytes that
// nextCodePoint refuses.
void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf8Of(char32_t cp) {
    std::string out;
    appendUtf8(out, cp);
    return out;
}

bool isAscii(std::string_view text) noexcept {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool isValidUtf8(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size())
        if (!nextCodePoint(text, i)) return false;
    return true;
}

}  // namespace lha
