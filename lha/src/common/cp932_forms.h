// The CP932 bytes glibc gives one character, and the exact ones among them: what the exact
// text, the look-alike forms and the path resolver are built from.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/utf8.h"
#include "lha/codepage.h"

namespace lha {

// The CP932 form glibc gives one character, exact or not; nullopt when it gives none.
std::optional<std::string> glibcCp932Of(char32_t cp);
// The exact CP932 form of one character: glibc's, when it converts back to the same character.
std::optional<std::string> exactCp932Of(char32_t cp);

// Exact text as it is, else a form built a character at a time: `form` gives a character's
// bytes, or nullopt to fail the whole text.
template <class Form>
std::optional<std::string> perCharacter(std::string_view utf8, Form form) {
    if (utf8.find('\\') == std::string_view::npos) {
        if (auto exact = utf8ToCp932(utf8)) return exact;
    }
    auto points = decodeUtf8(utf8);
    if (!points) return std::nullopt;
    std::string out;
    for (char32_t cp : *points) {
        auto bytes = form(cp);
        if (!bytes) return std::nullopt;
        out += *bytes;
    }
    return out;
}

}  // namespace lha
