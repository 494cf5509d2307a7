// The one code-page module: CP932 text inside the engine and the program, the system's UTF-8 at
// the boundary. Every conversion between the two goes through here.
//
// Why more than two iconv calls: glibc's "CP932" converts ten characters to CP932 and back to a
// different one, and calls the first step exact: U+301C 〜 (to 0x8160, back as U+FF5E ～),
// U+2014 — (0x815C, U+2015), U+2212 − (0x817C, U+FF0D), U+2016 ‖ (0x8161, U+2225), U+00A2 ¢,
// U+00A3 £, U+00AC ¬ (their full-width forms), U+00A5 ¥ (0x5C, a backslash), U+203E ‾ (0x7E,
// a tilde); the tag characters U+E0000-U+E007F it drops without a word. So:
//
// - utf8ToCp932() is exact: it succeeds only when the result converts back to the same text.
//   cp932ToUtf8() succeeds for every valid CP932 text (CP932's duplicate NEC/IBM codes give the
//   one Unicode character they both stand for).
//
// - Exact CP932 text: where a text must name something CP932 cannot hold (a file called
//   "café", or "〜" which CP932 would turn into "～"), it holds the escape \u{X}: a backslash,
//   "u{", 1 to 6 hexadecimal digits of the code point and "}". utf8ToCp932Exact() writes it for
//   every character that does not round-trip and for the backslash itself (U+005C, which inside a
//   path would otherwise separate folders); cp932ExactToUtf8() reads it back. A 0x5C that is the
//   second byte of a CP932 character (ソ = 83 5C) never starts an escape.
//
// - The look-alike form (utf8ToCp932LookAlike): what a user sees and types. Each of the ten
//   one-way characters becomes the CP932 character glibc gives it, except that ¥ and ‾ become the
//   full-width ￥ (0x818F) and ￣ (0x8150): a system name never gains a separator or a tilde on
//   its way into CP932. What has no look-alike fails (or, in the display form, shows as "?").
//
// Paths are resolved against the file system by lha/system_path.h, which the archive layer owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lha {

// Conversions; std::nullopt when the input is invalid or a character has no exact counterpart.
std::optional<std::string> cp932ToUtf8(std::string_view cp932);
std::optional<std::string> utf8ToCp932(std::string_view utf8);
// True when utf8ToCp932() succeeds: the text converts to CP932 and back to itself.
bool roundTripsThroughCp932(std::string_view utf8);

// EUC-JP names of other tools to exact CP932 text, read as the EUC-JP standard has them (A1C1
// is 〜, not ～), the NEC and IBM rows as Microsoft's form; nullopt when the bytes are not EUC-JP.
std::optional<std::string> eucJpToCp932(std::string_view eucJp);
// From a Windows code page to UTF-8 (932 = CP932, 65001 = UTF-8, 20932 and 51932 EUC-JP, 50220 to
// 50222 ISO-2022-JP, else glibc's "CPnnn").
std::optional<std::string> codePageToUtf8(std::uint32_t codePage, std::string_view text);
std::optional<std::string> utf16LeToUtf8(std::string_view utf16le);
std::optional<std::string> utf8ToUtf16Le(std::string_view utf8);

// Exact CP932 text (see above). utf8ToCp932Exact() needs valid UTF-8 (nullopt otherwise);
// cp932ExactToUtf8() fails on invalid CP932 or a malformed escape ("\u{" without its digits
// and "}"; a backslash not followed by "u{" stays a backslash).
std::optional<std::string> utf8ToCp932Exact(std::string_view utf8);
std::optional<std::string> cp932ExactToUtf8(std::string_view text);
// The same, leaving as they stand the escapes of the characters `keepEscaped` picks (a terminal
// must not receive C1 controls or bidirectional overrides raw, say).
std::optional<std::string> cp932ExactToUtf8(std::string_view text,
                                            bool (*keepEscaped)(char32_t codePoint));
// True when the text holds at least one \u{X} escape.
bool hasCodePointEscape(std::string_view text);
// Writes one code point as its escape: "\u{301C}" (upper-case hex, at least four digits).
std::string codePointEscape(char32_t codePoint);

// The look-alike form; nullopt when a character has none (e.g. "é").
std::optional<std::string> utf8ToCp932LookAlike(std::string_view utf8);
// The display forms: never fail. "?" for each character CP932 cannot show, and for each
// invalid byte. cp932ExactToDisplay() shows the escapes of exact CP932 text the same way, and
// copies invalid CP932 bytes as they are (the caller escapes them if it must).
std::string utf8ToCp932Display(std::string_view utf8);
std::string cp932ExactToDisplay(std::string_view text);
// The fallback name written beside an exact UTF-16 name in an archive: the look-alike form
// with "_" for each character CP932 cannot show (what Windows tools write), a combining mark
// composed with its base where CP932 has the composed character (か + ゛ = が).
std::string utf8ToCp932Fallback(std::string_view utf8);

// The name of stored bytes that are not valid text in their code page (a Latin-1 "caf\xE9.txt"):
// each valid CP932 character as it is, each other byte, '%' and a lone '\' as "%XX" (two
// upper-case hexadecimal digits), so "caf%E9.txt". Readable, and the bytes read back from it.
std::string cp932ByteFallback(std::string_view bytes);

// True for a CP932 lead byte (0x81-0x9F, 0xE0-0xFC): the next byte belongs to the character.
constexpr bool isCp932LeadByte(std::uint8_t byte) noexcept {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// True for a byte that can follow a lead byte (0x40-0x7E, 0x80-0xFC).
constexpr bool isCp932TrailByte(std::uint8_t byte) noexcept {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// The length of the CP932 character at text[i] (i < text.size()), found by walking the text from
// a character's start, since only a forward walk tells a lead byte from a trail byte: 2 for a
// lead byte with a byte after it (with TrailByte::Valid, a byte that can follow one), else 1.
enum class TrailByte { Any, Valid };
constexpr std::size_t cp932CharLength(std::string_view text, std::size_t i,
                                      TrailByte trail = TrailByte::Any) noexcept {
    return isCp932LeadByte(static_cast<std::uint8_t>(text[i])) && i + 1 < text.size() &&
                   (trail == TrailByte::Any ||
                    isCp932TrailByte(static_cast<std::uint8_t>(text[i + 1])))
               ? 2
               : 1;
}

// True when the last character of `text` is one of the single bytes in `separators` (a 0x5C
// that ends a double-byte character is none).
bool endsInCp932Separator(std::string_view text, std::string_view separators) noexcept;

bool isAscii(std::string_view text) noexcept;
// Whole-string validity checks.
bool isValidUtf8(std::string_view text) noexcept;
bool isValidCp932(std::string_view text);

// Length of the longest prefix of `text` of at most `maxBytes` bytes that does not end in the
// middle of a CP932 double-byte character.
std::size_t cp932PrefixLength(std::string_view text, std::size_t maxBytes) noexcept;

}  // namespace lha
