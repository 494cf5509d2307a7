// The grammar of exact CP932 text: CP932 characters and \u{X} escapes (lha/codepage.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace lha {

// At text[i] == '\\' (not a second byte): the escape's code point and its length, when the
// bytes form "\u{X}". `malformed` is set for "\u{" not followed by digits and "}" or for a
// value that is not a character.
struct Escape {
    char32_t codePoint = 0;
    std::size_t length = 0;
};
std::optional<Escape> readEscape(std::string_view text, std::size_t i, bool& malformed);

// One unit of exact CP932 text: an escape (a code point) or a CP932 character (its bytes).
struct Unit {
    bool escape = false;
    char32_t codePoint = 0;
    std::string_view bytes;  // the unit's bytes as they stand in the text
};

// Splits exact CP932 text into units; nullopt for a malformed escape, unless `lenient`, which
// keeps its bytes as they stand.
std::optional<std::vector<Unit>> units(std::string_view text, bool lenient = false);

}  // namespace lha
