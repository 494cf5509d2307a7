// CP932 itself: the round-trip check that makes a conversion exact, validity, the character
// walk, and the fallback name of bytes that are not CP932.
#include <cstdio>

#include "common/cp932_forms.h"
#include "common/strict_iconv.h"

namespace lha {

std::optional<std::string> glibcCp932Of(char32_t cp) {
    // ASCII maps to itself and skips iconv.
    if (cp < 0x80) return std::string(1, static_cast<char>(cp));
    auto out = toCp932FromUtf8().run(utf8Of(cp));
    // An empty result means the character was dropped without an error, as glibc does with the tag
    // characters, so it counts as having no form.
    if (!out || out->empty()) return std::nullopt;
    return out;
}

std::optional<std::string> exactCp932Of(char32_t cp) {
    auto out = glibcCp932Of(cp);
    if (!out) return std::nullopt;
    if (cp >= 0x80) {
        // U+2014 gives 0x815C, which reads back as U+2015, so it has no exact form.
        auto back = toUtf8FromCp932().run(*out);
        if (!back || *back != utf8Of(cp)) return std::nullopt;
    }
    return out;
}

std::optional<std::string> cp932ToUtf8(std::string_view cp932) {
    if (isAscii(cp932)) return std::string(cp932);
    return toUtf8FromCp932().run(cp932);
}

std::optional<std::string> utf8ToCp932(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    auto out = toCp932FromUtf8().run(utf8);
    if (!out) return std::nullopt;
    // Comparing the whole text catches both characters that come back changed and characters that
    // vanished.
    auto back = toUtf8FromCp932().run(*out);
    if (!back || *back != utf8) return std::nullopt;
    return out;
}

bool roundTripsThroughCp932(std::string_view utf8) {
    return utf8ToCp932(utf8).has_value();
}

bool isValidCp932(std::string_view text) {
    if (isAscii(text)) return true;
    return toUtf8FromCp932().run(text).has_value();
}

std::size_t cp932PrefixLength(std::string_view text, std::size_t maxBytes) noexcept {
    std::size_t i = 0;
    while (i < text.size()) {
        // A lead byte counts as two even when no byte follows it.
        std::size_t width = isCp932LeadByte(static_cast<std::uint8_t>(text[i])) ? 2 : 1;
        if (i + width > maxBytes) break;
        i += width;
    }
    // A lone lead byte at the end can carry i past the text: "A\x83" with maxBytes 3 reaches i = 3
    // and gives 2, while maxBytes 2 stops at 1.
    return i < text.size() ? i : text.size();
}

bool endsInCp932Separator(std::string_view text, std::string_view separators) noexcept {
    if (text.empty() || separators.find(text.back()) == std::string_view::npos) return false;
    std::size_t i = 0, last = 0;
    while (i < text.size()) {
        last = i;
        i += cp932CharLength(text, i);
    }
    // For 83 5C the last character starts at 0, not at size - 1 = 1, so its 0x5C is no separator.
    return last == text.size() - 1;
}

std::string cp932ByteFallback(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (b < 0x80 && b != '%' && b != '\\') {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const std::size_t width = cp932CharLength(bytes, i);
        // The test on b keeps '%' and '\' out of this branch, since both would convert and be
        // copied unescaped.
        if (b >= 0x80 && cp932ToUtf8(bytes.substr(i, width))) {
            out.append(bytes.substr(i, width));
            i += width;
            continue;
        }
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned>(b));
        out += hex;
        // One byte is consumed even when width was 2: in "\xE9.txt" the pair E9 2E does not
        // convert, so E9 becomes "%E9" and the '.' is read again on its own.
        ++i;
    }
    return out;
}

}  // namespace lha
