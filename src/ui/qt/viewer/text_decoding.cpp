// Encoding detection by strict decoding with iconv and a small plausibility score.
#include "ui/qt/viewer/text_decoding.h"

#include <iconv.h>
#include <cerrno>
#include <optional>
#include <string>

namespace mokuren::viewer {
namespace {

// Strict conversion to UTF-8; nullopt at the first byte that does not decode.
std::optional<std::string> strictToUtf8(const char* from, std::string_view bytes) {
    iconv_t cd = iconv_open("UTF-8", from);
    if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
    std::string out;
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[8192];
    bool ok = true;
    while (inLeft > 0) {
        char* o = buffer;
        std::size_t oLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer, sizeof buffer - oLeft);
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG) {
            ok = false;
            break;
        }
    }
    if (ok) {  // flush the shift state of stateful encodings
        char* o = buffer;
        std::size_t oLeft = sizeof buffer;
        iconv(cd, nullptr, nullptr, &o, &oLeft);
        out.append(buffer, sizeof buffer - oLeft);
    }
    iconv_close(cd);
    if (!ok) return std::nullopt;
    return out;
}

std::string lenientCp932ToUtf8(std::string_view bytes) {
    std::string out;
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return out;
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char buffer[8192];
    while (inLeft > 0) {
        char* o = buffer;
        std::size_t oLeft = sizeof buffer;
        const std::size_t rc = iconv(cd, &in, &inLeft, &o, &oLeft);
        out.append(buffer, sizeof buffer - oLeft);
        if (rc == static_cast<std::size_t>(-1) && errno != E2BIG && inLeft > 0) {
            out += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    return out;
}

bool isAscii(std::string_view bytes) {
    for (const char c : bytes) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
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
        if (auto s = strictToUtf8("ISO-2022-JP-3", bytes))
            return {Encoding::Iso2022Jp, fromUtf8(*s), true};
    }
    if (isAscii(bytes)) {
        return {Encoding::Ascii,
                QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size())), true};
    }
    // Valid UTF-8 with non-ASCII bytes is almost never an accident of another encoding.
    if (auto s = strictToUtf8("UTF-8", bytes)) return {Encoding::Utf8, fromUtf8(*s), true};

    const auto sjis = strictToUtf8("CP932", bytes);
    const auto euc = strictToUtf8("EUC-JP-MS", bytes);
    if (sjis && euc) {
        const QString a = fromUtf8(*sjis);
        const QString b = fromUtf8(*euc);
        return plausibility(b) > plausibility(a) ? DecodedText{Encoding::EucJp, b, true}
                                                 : DecodedText{Encoding::Cp932, a, true};
    }
    if (sjis) return {Encoding::Cp932, fromUtf8(*sjis), true};
    if (euc) return {Encoding::EucJp, fromUtf8(*euc), true};

    // Nothing fits every byte (a damaged or binary file): CP932, each bad byte shown as U+FFFD.
    return {Encoding::Cp932, fromUtf8(lenientCp932ToUtf8(bytes)), false};
}

}  // namespace mokuren::viewer
