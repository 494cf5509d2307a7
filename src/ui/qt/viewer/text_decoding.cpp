// Encoding detection by strict decoding (the engine's code-page module) and a small plausibility
// score.
#include "ui/qt/viewer/text_decoding.h"

#include <lha/codepage.h>

#include <cstdint>
#include <optional>
#include <string>

namespace mokuren::viewer {
namespace {

// Windows code-page numbers of the encodings the viewer tells apart.
constexpr std::uint32_t kCodePageEucJp = 51932;
constexpr std::uint32_t kCodePageIso2022Jp = 50222;

// CP932 as far as it decodes: each byte that does not (with the byte after it, for a lead byte)
// shows as U+FFFD. Halving the span around the first failure keeps a damaged file fast.
void appendLenientCp932(std::string_view bytes, std::string& out) {
    if (bytes.empty()) return;
    if (auto whole = lha::cp932ToUtf8(bytes)) {
        out += *whole;
        return;
    }
    const std::size_t half = lha::cp932PrefixLength(bytes, bytes.size() / 2);
    if (half == 0) {  // a single character that does not decode
        out += "\xEF\xBF\xBD";
        appendLenientCp932(bytes.substr(1), out);
        return;
    }
    appendLenientCp932(bytes.substr(0, half), out);
    appendLenientCp932(bytes.substr(half), out);
}

bool hasIso2022Escape(std::string_view bytes) {
    return bytes.find("\x1b$B") != std::string_view::npos ||
           bytes.find("\x1b$@") != std::string_view::npos ||
           bytes.find("\x1b(J") != std::string_view::npos ||
           bytes.find("\x1b(I") != std::string_view::npos;
}

// How much a decoded text looks like Japanese prose: kana and common kanji score, half-width
// katakana (which EUC-JP read as CP932 turns into) and rare symbols cost.
long plausibility(const QString& text) {
    long score = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x80) continue;
        if ((u >= 0x3041 && u <= 0x3096) || (u >= 0x30A1 && u <= 0x30FA) || u == 0x30FC) {
            score += 3;  // hiragana, katakana, the long-vowel mark
        } else if (u >= 0x3000 && u <= 0x303F) {
            score += 2;  // Japanese punctuation
        } else if (u >= 0x4E00 && u <= 0x9FFF) {
            score += 1;  // kanji
        } else if (u >= 0xFF61 && u <= 0xFF9F) {
            score -= 1;  // half-width katakana: rare in prose, common in misread EUC-JP
        } else if (u >= 0xFF01 && u <= 0xFF5E) {
            score += 1;  // full-width ASCII
        } else {
            score -= 2;
        }
    }
    return score;
}

QString fromUtf8(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

}  // namespace

QString encodingName(Encoding encoding) {
    switch (encoding) {
        case Encoding::Ascii:
            return QStringLiteral("ASCII");
        case Encoding::Utf8:
            return QStringLiteral("UTF-8");
        case Encoding::Cp932:
            return QStringLiteral("Shift-JIS");
        case Encoding::EucJp:
            return QStringLiteral("EUC-JP");
        case Encoding::Iso2022Jp:
            return QStringLiteral("ISO-2022-JP");
    }
    return {};
}

DecodedText decodeJapaneseText(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        return {Encoding::Utf8,
                QString::fromUtf8(bytes.data() + 3, static_cast<qsizetype>(bytes.size() - 3)),
                true};
    }
    if (hasIso2022Escape(bytes)) {
        if (auto s = lha::codePageToUtf8(kCodePageIso2022Jp, bytes))
            return {Encoding::Iso2022Jp, fromUtf8(*s), true};
    }
    if (lha::isAscii(bytes)) {
        return {Encoding::Ascii,
                QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())), true};
    }
    // Valid UTF-8 with non-ASCII bytes is almost never an accident of another encoding.
    if (lha::isValidUtf8(bytes)) return {Encoding::Utf8, fromUtf8(std::string(bytes)), true};

    const auto sjis = lha::cp932ToUtf8(bytes);
    const auto euc = lha::codePageToUtf8(kCodePageEucJp, bytes);
    if (sjis && euc) {
        const QString a = fromUtf8(*sjis);
        const QString b = fromUtf8(*euc);
        return plausibility(b) > plausibility(a) ? DecodedText{Encoding::EucJp, b, true}
                                                 : DecodedText{Encoding::Cp932, a, true};
    }
    if (sjis) return {Encoding::Cp932, fromUtf8(*sjis), true};
    if (euc) return {Encoding::EucJp, fromUtf8(*euc), true};

    // Nothing fits every byte (a damaged or binary file): CP932, each bad byte shown as U+FFFD.
    std::string lenient;
    appendLenientCp932(bytes, lenient);
    return {Encoding::Cp932, fromUtf8(lenient), false};
}

}  // namespace mokuren::viewer
