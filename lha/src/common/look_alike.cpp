// What a user sees and types: the look-alike form, the display forms and the fallback name
// written beside an exact UTF-16 name.
#include "common/look_alike.h"

#include <vector>

#include "common/cp932_forms.h"
#include "common/exact_text.h"

namespace lha {
namespace {

constexpr char32_t kYen = 0xA5;
constexpr char32_t kOverline = 0x203E;

bool isCombiningMark(char32_t cp) {
    return (cp >= 0x300 && cp <= 0x36F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
           (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF) ||
           (cp >= 0xFE20 && cp <= 0xFE2F) || cp == 0x3099 || cp == 0x309A;
}

// The composed form of base + one combining mark, for the pairs whose composition CP932 holds
// (kana with ゛ or ゜, Cyrillic Ё and ё); 0 otherwise.
char32_t compose(char32_t base, char32_t mark) {
    if (mark == 0x3099 || mark == 0x309A) {
        const bool katakana = base >= 0x30A1 && base <= 0x30F6;
        const char32_t h = katakana ? base - 0x60 : base;
        // Hiragana that take ゛: か-ぢ at odd offsets from か, つ て と, は-ほ rows; ゝ; う.
        const bool kaToDi = h >= 0x304B && h <= 0x3061 && (h - 0x304B) % 2 == 0;
        const bool tsuToTo = h == 0x3064 || h == 0x3066 || h == 0x3068;
        const bool haToHo = h >= 0x306F && h <= 0x307B && (h - 0x306F) % 3 == 0;
        if (mark == 0x309A) return haToHo ? base + 2 : 0;
        if (kaToDi || tsuToTo || haToHo) return base + 1;
        if (base == 0x309D || base == 0x30FD) return base + 1;  // ゝ ヽ
        if (base == 0x30A6) return 0x30F4;                      // ウ
        return 0;
    }
    if (mark == 0x308) {
        if (base == 0x415) return 0x401;
        if (base == 0x435) return 0x451;
    }
    return 0;
}

// The look-alike form with `replacement` for each character (a base with its combining marks
// counting as one) that CP932 cannot show, and for each invalid byte.
std::string replacedForm(std::string_view utf8, char replacement) {
    if (utf8.find('\\') == std::string_view::npos) {
        if (auto exact = utf8ToCp932(utf8)) return *exact;
    }
    std::string out;
    std::size_t i = 0;
    while (i < utf8.size()) {
        auto cp = nextCodePoint(utf8, i);
        if (!cp) {
            out += replacement;
            ++i;
            continue;
        }
        std::vector<char32_t> marks;
        std::size_t j = i;
        while (j < utf8.size()) {
            std::size_t k = j;
            auto next = nextCodePoint(utf8, k);
            if (!next || !isCombiningMark(*next)) break;
            marks.push_back(*next);
            j = k;
        }
        i = j;
        char32_t character = *cp;
        if (marks.size() == 1) character = compose(*cp, marks.front());
        if (character == 0 || marks.size() > 1) {
            out += replacement;
            continue;
        }
        auto bytes = lookAlikeOf(character);
        out += bytes ? *bytes : std::string(1, replacement);
    }
    return out;
}

}  // namespace

std::optional<std::string> lookAlikeOf(char32_t cp) {
    if (cp == kYen) return std::string("\x81\x8F");       // ￥
    if (cp == kOverline) return std::string("\x81\x50");  // ￣
    if (cp == U'\\') return std::nullopt;                 // only ever a separator in CP932 paths
    return glibcCp932Of(cp);
}

bool isSharedLookAlike(std::uint8_t lead, std::uint8_t trail) {
    if (lead != 0x81) return false;
    switch (trail) {
        case 0x60:  // ～ U+FF5E, 〜 U+301C
        case 0x5C:  // ― U+2015, — U+2014
        case 0x7C:  // － U+FF0D, − U+2212
        case 0x61:  // ∥ U+2225, ‖ U+2016
        case 0x91:  // ￠ U+FFE0, ¢
        case 0x92:  // ￡ U+FFE1, £
        case 0xCA:  // ￢ U+FFE2, ¬
        case 0x8F:  // ￥ U+FFE5, ¥
        case 0x50:  // ￣ U+FFE3, ‾
            return true;
        default:
            return false;
    }
}

std::optional<std::string> utf8ToCp932LookAlike(std::string_view utf8) {
    return perCharacter(utf8, lookAlikeOf);
}

std::string cp932ExactToDisplay(std::string_view text) {
    if (text.find('\\') == std::string_view::npos) return std::string(text);
    const std::vector<Unit> parts = units(text, true).value_or(std::vector<Unit>{});
    std::string out;
    for (const Unit& u : parts) {
        if (!u.escape) {
            out.append(u.bytes);
            continue;
        }
        auto bytes = lookAlikeOf(u.codePoint);
        out += bytes ? *bytes : std::string("?");
    }
    return out;
}

std::string utf8ToCp932Display(std::string_view utf8) {
    return replacedForm(utf8, '?');
}

std::string utf8ToCp932Fallback(std::string_view utf8) {
    return replacedForm(utf8, '_');
}

}  // namespace lha
