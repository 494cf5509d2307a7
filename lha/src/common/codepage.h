// Text encodings at the engine's edges: CP932 inside, UTF-8 on the file system, EUC-JP and
// UTF-16 in names written by other tools. Conversions use glibc iconv and fail on anything that
// cannot be converted exactly (no replacement characters, no silent loss).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lha {

// Conversions; std::nullopt when the input is invalid or a character has no counterpart.
std::optional<std::string> cp932ToUtf8(std::string_view cp932);
std::optional<std::string> utf8ToCp932(std::string_view utf8);
std::optional<std::string> eucJpToCp932(std::string_view eucJp);
std::optional<std::string> utf16LeToCp932(std::string_view utf16le);
// From a Windows code page (0x46 extended header) to CP932; 932 copies.
std::optional<std::string> codePageToCp932(std::uint32_t codePage, std::string_view text);

// True for a CP932 lead byte (0x81-0x9F, 0xE0-0xFC): the next byte belongs to the character.
constexpr bool isCp932LeadByte(std::uint8_t byte) noexcept {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

bool isAscii(std::string_view text) noexcept;
// Whole-string validity checks (structure only; no table lookup except through iconv).
bool isValidUtf8(std::string_view text) noexcept;
bool isValidCp932(std::string_view text);

// Length of the longest prefix of `text` of at most `maxBytes` bytes that does not end in the
// middle of a CP932 double-byte character.
std::size_t cp932PrefixLength(std::string_view text, std::size_t maxBytes) noexcept;

}  // namespace lha
