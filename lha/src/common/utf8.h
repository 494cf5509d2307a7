// The UTF-8 codec the code-page module works with: one code point at a time, strictly (no
// overlong forms, surrogates or values beyond U+10FFFF).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lha {

// Decodes one UTF-8 character at `i` (advancing it); nullopt for an invalid sequence.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& i);
// The whole text as code points; nullopt when any sequence is invalid.
std::optional<std::vector<char32_t>> decodeUtf8(std::string_view text);
void appendUtf8(std::string& out, char32_t cp);
std::string utf8Of(char32_t cp);

}  // namespace lha
