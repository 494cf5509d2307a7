// The code pages of other tools' names: EUC-JP, UTF-16 and the Windows code pages.
#include "common/cp932_forms.h"
#include "common/strict_iconv.h"

namespace lha {

namespace {

// The bytes of the EUC-JP character at text[i]: ASCII, 0x8E with a half-width kana, 0x8F with a
// JIS X 0212 pair, or a JIS X 0208 pair; 0 for a byte that starts none (iconv's EUC-JP also
// takes the C1 controls 0x80-0x9F, which no name holds).
std::size_t eucJpWidth(std::string_view text, std::size_t i) {
    const auto b = static_cast<std::uint8_t>(text[i]);
    if (b < 0x80) return 1;
    if (b == 0x8E) return 2;
    if (b == 0x8F) return 3;
    if (b >= 0xA1 && b <= 0xFE) return 2;
    return 0;
}

// EUC-JP as the standard reads it (〜 − ‖ ¢ £ ¬ where EUC-JP-MS gives their full-width
// twins); a character only the Microsoft form holds (the NEC and IBM rows, ① among them) is
// read with it.
std::optional<std::string> eucJpToUtf8(std::string_view eucJp) {
    for (std::size_t i = 0; i < eucJp.size();) {
        const std::size_t width = eucJpWidth(eucJp, i);
        if (width == 0 || i + width > eucJp.size()) return std::nullopt;
        i += width;
    }
    thread_local Converter standard("UTF-8", "EUC-JP");
    if (auto whole = standard.run(eucJp)) return whole;
    thread_local Converter microsoft("UTF-8", "EUC-JP-MS");
    std::string out;
    for (std::size_t i = 0; i < eucJp.size();) {
        const std::size_t width = eucJpWidth(eucJp, i);
        const std::string_view one = eucJp.substr(i, width);
        auto utf8 = standard.run(one);
        if (!utf8) utf8 = microsoft.run(one);
        if (!utf8) return std::nullopt;
        out += *utf8;
        i += width;
    }
    return out;
}

}  // namespace

std::optional<std::string> eucJpToCp932(std::string_view eucJp) {
    if (isAscii(eucJp)) return std::string(eucJp);
    auto utf8 = eucJpToUtf8(eucJp);
    if (!utf8) return std::nullopt;
    return utf8ToCp932Exact(*utf8);
}

std::optional<std::string> utf16LeToUtf8(std::string_view utf16le) {
    if (utf16le.size() % 2 != 0) return std::nullopt;
    thread_local Converter c("UTF-8", "UTF-16LE");
    auto out = c.run(utf16le);
    if (!out || !isValidUtf8(*out)) return std::nullopt;
    return out;
}

std::optional<std::string> utf8ToUtf16Le(std::string_view utf8) {
    if (!isValidUtf8(utf8)) return std::nullopt;
    thread_local Converter c("UTF-16LE", "UTF-8");
    return c.run(utf8);
}

std::optional<std::string> codePageToUtf8(std::uint32_t codePage, std::string_view text) {
    // ISO-2022-JP (50220 to 50222) is written in ASCII bytes: escapes switch its character sets.
    if (codePage >= 50220 && codePage <= 50222) return convertOnce("UTF-8", "ISO-2022-JP-3", text);
    if (isAscii(text)) return std::string(text);
    if (codePage == 932) return cp932ToUtf8(text);
    if (codePage == 65001) {
        if (!isValidUtf8(text)) return std::nullopt;
        return std::string(text);
    }
    if (codePage == 20932 || codePage == 51932) return eucJpToUtf8(text);
    if (codePage == 1200) return utf16LeToUtf8(text);
    std::string from = "CP" + std::to_string(codePage);
    return convertOnce("UTF-8", from.c_str(), text);
}

}  // namespace lha
