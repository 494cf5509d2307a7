// Exact CP932 text: the \u{X} escapes that let CP932 text name what CP932 cannot hold.
#include "common/exact_text.h"

#include <cstdio>

#include "common/cp932_forms.h"

namespace lha {
namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace

// Needs i <= text.size(). A nullopt with `malformed` false means an ordinary backslash.
std::optional<Escape> readEscape(std::string_view text, std::size_t i, bool& malformed) {
    malformed = false;
    if (text.compare(i, 3, "\\u{") != 0) return std::nullopt;
    std::size_t j = i + 3;
    char32_t value = 0;
    std::size_t digits = 0;
    // Stopping at seven digits is enough to recognise one too many, and keeps value within 28
    // bits.
    while (j < text.size() && isHexDigit(text[j]) && digits < 7) {
        const char c = text[j];
        const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * 16 + static_cast<char32_t>(d);
        ++digits;
        ++j;
    }
    // Leading zeros count towards the six digits. Zero, surrogates and values above U+10FFFF are
    // refused.
    if (digits == 0 || digits > 6 || j >= text.size() || text[j] != '}' || value == 0 ||
        value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        malformed = true;
        return std::nullopt;
    }
    return Escape{value, j + 1 - i};
}

// The units hold views into `text`, so it must outlive them.
std::optional<std::vector<Unit>> units(std::string_view text, bool lenient) {
    std::vector<Unit> out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<std::uint8_t>(text[i]);
        if (b == '\\') {
            bool malformed = false;
            if (auto esc = readEscape(text, i, malformed)) {
                out.push_back({true, esc->codePoint, text.substr(i, esc->length)});
                i += esc->length;
                continue;
            }
            // When lenient, the backslash falls through as a one-byte unit and the rest of the bad
            // escape follows as ordinary characters.
            if (malformed && !lenient) return std::nullopt;
        }
        // Taking both bytes of 83 5C here keeps the 0x5C from being tested as the start of an
        // escape.
        const std::size_t width = cp932CharLength(text, i);
        out.push_back({false, 0, text.substr(i, width)});
        i += width;
    }
    return out;
}

std::optional<std::string> utf8ToCp932Exact(std::string_view utf8) {
    return perCharacter(utf8, [](char32_t cp) {
        auto bytes = cp == U'\\' ? std::nullopt : exactCp932Of(cp);
        return bytes ? bytes : std::optional<std::string>(codePointEscape(cp));
    });
}

std::optional<std::string> cp932ExactToUtf8(std::string_view text) {
    return cp932ExactToUtf8(text, [](char32_t) { return false; });
}

std::optional<std::string> cp932ExactToUtf8(std::string_view text,
                                            bool (*keepEscaped)(char32_t codePoint)) {
    // Without a 0x5C byte there can be no escape, so the text converts in one call.
    if (text.find('\\') == std::string_view::npos) return cp932ToUtf8(text);
    auto parts = units(text);
    if (!parts) return std::nullopt;
    std::string out;
    std::string run;  // CP932 bytes converted together
    auto flush = [&]() -> bool {
        if (run.empty()) return true;
        auto utf8 = cp932ToUtf8(run);
        if (!utf8) return false;
        out += *utf8;
        run.clear();
        return true;
    };
    for (const Unit& u : *parts) {
        if (u.escape) {
            // The pending bytes must go out before the escape, or the characters would change
            // order.
            if (!flush()) return std::nullopt;
            if (keepEscaped(u.codePoint))
                out.append(u.bytes);
            else
                appendUtf8(out, u.codePoint);
        } else {
            run.append(u.bytes);
        }
    }
    // Converts what follows the last escape.
    if (!flush()) return std::nullopt;
    return out;
}

bool hasCodePointEscape(std::string_view text) {
    // The whole text is split first, so one malformed escape gives false even beside a well-formed
    // one.
    auto parts = units(text);
    if (!parts) return false;
    for (const Unit& u : *parts)
        if (u.escape) return true;
    return false;
}

std::string codePointEscape(char32_t codePoint) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "\\u{%04X}", static_cast<unsigned>(codePoint));
    return buffer;
}

}  // namespace lha
