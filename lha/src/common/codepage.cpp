// The code-page module: iconv with a strict error policy (every failure reported, none
// repaired), the round-trip check, the exact and look-alike forms and the path resolver.
#include "lha/codepage.h"

#include <dirent.h>
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace lha {
namespace {

// One open iconv descriptor per direction and thread: names are converted a character at a time
// in places, and iconv_open costs far more than a conversion.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    // Strict: nullopt on an invalid or unconvertible character and on a conversion iconv itself
    // counts as approximate.
    std::optional<std::string> run(std::string_view input) {
        if (!ok()) return std::nullopt;
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        std::string output;
        std::vector<char> in(input.begin(), input.end());
        char* inPtr = in.data();
        std::size_t inLeft = in.size();
        char buffer[1024];
        while (inLeft > 0) {
            char* outPtr = buffer;
            std::size_t outLeft = sizeof buffer;
            std::size_t rc = iconv(cd_, &inPtr, &inLeft, &outPtr, &outLeft);
            output.append(buffer, static_cast<std::size_t>(outPtr - buffer));
            if (rc == static_cast<std::size_t>(-1)) {
                if (errno == E2BIG) continue;
                return std::nullopt;  // EILSEQ: invalid or unconvertible; EINVAL: cut at the end
            }
            if (rc != 0) return std::nullopt;
        }
        char* outPtr = buffer;
        std::size_t outLeft = sizeof buffer;
        if (iconv(cd_, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1))
            return std::nullopt;
        output.append(buffer, static_cast<std::size_t>(outPtr - buffer));
        return output;
    }

  private:
    iconv_t cd_;
};

Converter& toUtf8FromCp932() {
    thread_local Converter c("UTF-8", "CP932");
    return c;
}
Converter& toCp932FromUtf8() {
    thread_local Converter c("CP932", "UTF-8");
    return c;
}

std::optional<std::string> convertOnce(const char* to, const char* from, std::string_view input) {
    Converter c(to, from);
    return c.run(input);
}

// Decodes one UTF-8 character at `i` (advancing it); nullopt for an invalid sequence.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& i) {
    auto b = static_cast<std::uint8_t>(text[i]);
    if (b < 0x80) {
        ++i;
        return b;
    }
    std::size_t extra;
    char32_t cp;
    if (b >= 0xC2 && b <= 0xDF) {
        extra = 1;
        cp = b & 0x1Fu;
    } else if (b >= 0xE0 && b <= 0xEF) {
        extra = 2;
        cp = b & 0x0Fu;
    } else if (b >= 0xF0 && b <= 0xF4) {
        extra = 3;
        cp = b & 0x07u;
    } else {
        return std::nullopt;
    }
    if (i + extra >= text.size()) return std::nullopt;
    for (std::size_t k = 1; k <= extra; ++k) {
        auto c = static_cast<std::uint8_t>(text[i + k]);
        if ((c & 0xC0) != 0x80) return std::nullopt;
        cp = (cp << 6) | (c & 0x3Fu);
    }
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return std::nullopt;
    i += extra + 1;
    return cp;
}

std::optional<std::vector<char32_t>> decodeUtf8(std::string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        auto cp = nextCodePoint(text, i);
        if (!cp) return std::nullopt;
        out.push_back(*cp);
    }
    return out;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf8Of(char32_t cp) {
    std::string out;
    appendUtf8(out, cp);
    return out;
}

// The CP932 form glibc gives one character, exact or not; nullopt when it gives none.
std::optional<std::string> glibcCp932Of(char32_t cp) {
    if (cp < 0x80) return std::string(1, static_cast<char>(cp));
    auto out = toCp932FromUtf8().run(utf8Of(cp));
    if (!out || out->empty()) return std::nullopt;
    return out;
}

// The exact CP932 form of one character: glibc's, when it converts back to the same character.
std::optional<std::string> exactCp932Of(char32_t cp) {
    auto out = glibcCp932Of(cp);
    if (!out) return std::nullopt;
    if (cp >= 0x80) {
        auto back = toUtf8FromCp932().run(*out);
        if (!back || *back != utf8Of(cp)) return std::nullopt;
    }
    return out;
}

constexpr char32_t kYen = 0xA5;
constexpr char32_t kOverline = 0x203E;

// The look-alike form of one character (see codepage.h); nullopt when it has none.
std::optional<std::string> lookAlikeOf(char32_t cp) {
    if (cp == kYen) return std::string("\x81\x8F");       // ￥
    if (cp == kOverline) return std::string("\x81\x50");  // ￣
    if (cp == U'\\') return std::nullopt;                 // only ever a separator in CP932 paths
    return glibcCp932Of(cp);
}

// The CP932 characters that more than one system character looks like: a name holding one of
// them may reach an existing file under another name, so the resolver reads the folder.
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

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// At text[i] == '\\' (not a second byte): the escape's code point and its length, when the
// bytes form "\u{X}". `malformed` is set for "\u{" not followed by digits and "}" or for a
// value that is not a character.
struct Escape {
    char32_t codePoint = 0;
    std::size_t length = 0;
};
std::optional<Escape> readEscape(std::string_view text, std::size_t i, bool& malformed) {
    malformed = false;
    if (text.compare(i, 3, "\\u{") != 0) return std::nullopt;
    std::size_t j = i + 3;
    char32_t value = 0;
    std::size_t digits = 0;
    while (j < text.size() && isHexDigit(text[j]) && digits < 7) {
        const char c = text[j];
        const int d = c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
        value = value * 16 + static_cast<char32_t>(d);
        ++digits;
        ++j;
    }
    if (digits == 0 || digits > 6 || j >= text.size() || text[j] != '}' || value == 0 ||
        value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        malformed = true;
        return std::nullopt;
    }
    return Escape{value, j + 1 - i};
}

// One unit of exact CP932 text: an escape (a code point) or a CP932 character (its bytes).
struct Unit {
    bool escape = false;
    char32_t codePoint = 0;
    std::string_view bytes;  // the unit's bytes as they stand in the text
};

// Splits exact CP932 text into units; nullopt for a malformed escape, unless `lenient`, which
// keeps its bytes as they stand.
std::optional<std::vector<Unit>> units(std::string_view text, bool lenient = false) {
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
            if (malformed && !lenient) return std::nullopt;
        }
        const std::size_t width = isCp932LeadByte(b) && i + 1 < text.size() ? 2 : 1;
        out.push_back({false, 0, text.substr(i, width)});
        i += width;
    }
    return out;
}

// Separator positions of a CP932 path: '/' and '\' outside double-byte characters and escapes.
std::vector<std::string> splitCp932Path(std::string_view path, bool& absolute) {
    std::vector<std::string> components;
    bool leadingEscape = false;
    absolute = !path.empty() &&
               (path.front() == '/' ||
                (path.front() == '\\' && !readEscape(path, 0, leadingEscape) && !leadingEscape));
    std::string current;
    std::size_t i = 0;
    while (i < path.size()) {
        const auto b = static_cast<std::uint8_t>(path[i]);
        if (b == '\\') {
            bool malformed = false;
            auto esc = readEscape(path, i, malformed);
            if (esc || malformed) {  // a malformed one stays, for the conversion to refuse
                const std::size_t length = esc ? esc->length : 1;
                current.append(path.substr(i, length));
                i += length;
                continue;
            }
        }
        if (b == '/' || b == '\\') {
            if (!current.empty()) components.push_back(std::move(current));
            current.clear();
            ++i;
            continue;
        }
        const std::size_t width = isCp932LeadByte(b) && i + 1 < path.size() ? 2 : 1;
        current.append(path.substr(i, width));
        i += width;
    }
    if (!current.empty()) components.push_back(std::move(current));
    return components;
}

std::vector<std::string> splitSystemPath(std::string_view path, bool& absolute) {
    std::vector<std::string> components;
    absolute = !path.empty() && path.front() == '/';
    std::size_t i = 0;
    while (i < path.size()) {
        const std::size_t slash = path.find('/', i);
        const std::size_t end = slash == std::string_view::npos ? path.size() : slash;
        if (end > i) components.emplace_back(path.substr(i, end - i));
        i = end + 1;
    }
    return components;
}

std::string joinPath(const std::string& parent, std::string_view name, bool absolute) {
    if (parent.empty()) return absolute ? "/" + std::string(name) : std::string(name);
    std::string out = parent;
    if (out.back() != '/') out += '/';
    out += name;
    return out;
}

// Does the system name `name` (UTF-8) answer to the CP932 component `units`? An escape must be
// that very character; a CP932 character must be the character it stands for or its
// look-alike.
bool answersTo(const std::vector<Unit>& component, std::string_view name) {
    auto points = decodeUtf8(name);
    if (!points || points->size() != component.size()) return false;
    for (std::size_t k = 0; k < component.size(); ++k) {
        const Unit& u = component[k];
        const char32_t cp = (*points)[k];
        if (u.escape) {
            if (cp != u.codePoint) return false;
            continue;
        }
        if (u.bytes.size() == 1 && static_cast<std::uint8_t>(u.bytes[0]) < 0x80) {
            if (cp != static_cast<std::uint8_t>(u.bytes[0])) return false;
            continue;
        }
        auto standard = toUtf8FromCp932().run(u.bytes);
        if (standard && *standard == utf8Of(cp)) continue;
        auto look = lookAlikeOf(cp);
        if (!look || *look != u.bytes) return false;
    }
    return true;
}

bool needsFolderRead(const std::vector<Unit>& component) {
    for (const Unit& u : component)
        if (!u.escape && u.bytes.size() == 2 &&
            isSharedLookAlike(static_cast<std::uint8_t>(u.bytes[0]),
                              static_cast<std::uint8_t>(u.bytes[1])))
            return true;
    return false;
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

// The existing names in `folder` that answer to `component`.
std::vector<std::string> answeringNames(const std::string& folder,
                                        const std::vector<Unit>& component) {
    std::vector<std::string> found;
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.empty() ? "." : folder.c_str()));
    if (!dir) return found;
    while (dirent* e = readdir(dir.get())) {
        std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        if (answersTo(component, name)) found.emplace_back(name);
    }
    return found;
}

// Resolves one CP932 component inside the system folder `parent` (system path so far).
PathConversion resolveComponent(const std::string& parent, bool absolute,
                                std::string_view component, const std::string& cp932SoFar) {
    PathConversion result;
    auto parts = units(component);
    auto standard = cp932ExactToUtf8(component);
    if (!parts || !standard) {
        result.problem = PathProblem::Invalid;
        result.culprit = cp932SoFar;
        return result;
    }
    if (needsFolderRead(*parts)) {
        std::string folder = parent.empty() && absolute ? "/" : parent;
        auto names = answeringNames(folder, *parts);
        if (names.size() > 1) {
            result.problem = PathProblem::Ambiguous;
            result.culprit = cp932SoFar + " (";
            for (std::size_t k = 0; k < names.size(); ++k) {
                if (k > 0) result.culprit += ", ";
                result.culprit += utf8ToCp932Exact(names[k]).value_or("?");
            }
            result.culprit += ")";
            return result;
        }
        if (names.size() == 1) {
            result.path = names.front();
            return result;
        }
    }
    result.path = std::move(*standard);
    return result;
}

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

// The exact form of a system name that no other name answers to: every character whose
// look-alike is shared with another character, or that has none, as its escape.
std::string escapedForm(std::string_view utf8) {
    std::string out;
    for (char32_t cp : decodeUtf8(utf8).value_or(std::vector<char32_t>{})) {
        auto bytes = exactCp932Of(cp);
        const bool shared = bytes && bytes->size() == 2 &&
                            isSharedLookAlike(static_cast<std::uint8_t>((*bytes)[0]),
                                              static_cast<std::uint8_t>((*bytes)[1]));
        if (bytes && cp != U'\\' && !shared)
            out += *bytes;
        else
            out += codePointEscape(cp);
    }
    return out;
}

}  // namespace

std::optional<std::string> cp932ToUtf8(std::string_view cp932) {
    if (isAscii(cp932)) return std::string(cp932);
    return toUtf8FromCp932().run(cp932);
}

std::optional<std::string> utf8ToCp932(std::string_view utf8) {
    if (isAscii(utf8)) return std::string(utf8);
    auto out = toCp932FromUtf8().run(utf8);
    if (!out) return std::nullopt;
    auto back = toUtf8FromCp932().run(*out);
    if (!back || *back != utf8) return std::nullopt;
    return out;
}

bool roundTripsThroughCp932(std::string_view utf8) {
    return utf8ToCp932(utf8).has_value();
}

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
            if (!flush()) return std::nullopt;
            if (keepEscaped(u.codePoint))
                out.append(u.bytes);
            else
                appendUtf8(out, u.codePoint);
        } else {
            run.append(u.bytes);
        }
    }
    if (!flush()) return std::nullopt;
    return out;
}

bool hasCodePointEscape(std::string_view text) {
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

namespace {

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

std::string utf8ToCp932Display(std::string_view utf8) {
    return replacedForm(utf8, '?');
}

std::string utf8ToCp932Fallback(std::string_view utf8) {
    return replacedForm(utf8, '_');
}

bool isAscii(std::string_view text) noexcept {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

bool isValidUtf8(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size())
        if (!nextCodePoint(text, i)) return false;
    return true;
}

bool isValidCp932(std::string_view text) {
    if (isAscii(text)) return true;
    return toUtf8FromCp932().run(text).has_value();
}

std::string cp932ByteFallback(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        if (b < 0x80 && b != '%' && b != '\\') {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        const std::size_t width = isCp932LeadByte(b) && i + 1 < bytes.size() ? 2 : 1;
        if (b >= 0x80 && cp932ToUtf8(bytes.substr(i, width))) {
            out.append(bytes.substr(i, width));
            i += width;
            continue;
        }
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned>(b));
        out += hex;
        ++i;
    }
    return out;
}

std::size_t cp932PrefixLength(std::string_view text, std::size_t maxBytes) noexcept {
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t width = isCp932LeadByte(static_cast<std::uint8_t>(text[i])) ? 2 : 1;
        if (i + width > maxBytes) break;
        i += width;
    }
    return i < text.size() ? i : text.size();
}

PathConversion systemPathFromCp932(std::string_view cp932Path) {
    PathConversion result;
    bool absolute = false;
    std::vector<std::string> components = splitCp932Path(cp932Path, absolute);
    std::string system;
    std::string cp932SoFar = absolute ? "/" : "";
    for (const std::string& component : components) {
        cp932SoFar += component;
        std::string name;
        if (component == "." || component == "..") {
            name = component;
        } else {
            PathConversion one = resolveComponent(system, absolute, component, cp932SoFar);
            if (!one) return one;
            name = std::move(one.path);
        }
        system = joinPath(system, name, absolute);
        cp932SoFar += '/';
    }
    if (system.empty() && absolute) system = "/";
    result.path = std::move(system);
    return result;
}

PathConversion cp932PathFromSystem(std::string_view systemPath, bool allowEscapes) {
    PathConversion result;
    bool absolute = false;
    std::vector<std::string> components = splitSystemPath(systemPath, absolute);
    std::string system;  // the system path so far, to resolve look-alike forms against
    std::string cp932 = absolute ? "/" : "";
    for (const std::string& component : components) {
        std::string form;
        if (component == "." || component == "..") {
            form = component;
        } else if (!isValidUtf8(component)) {
            result.problem = PathProblem::Invalid;
            result.culprit = cp932 + utf8ToCp932Display(component);
            return result;
        } else {
            // The look-alike form serves when it leads back to this very name; when another
            // existing name answers to it too, the name is ambiguous in that form.
            auto look = utf8ToCp932LookAlike(component);
            bool faithful = false, clash = false;
            if (look) {
                auto parts = units(*look);
                if (!parts || !needsFolderRead(*parts)) {
                    faithful = true;
                } else {
                    auto names = answeringNames(system.empty() && absolute ? "/" : system, *parts);
                    faithful = names.empty() ? cp932ToUtf8(*look) == component
                                             : names.size() == 1 && names.front() == component;
                    clash = !names.empty() && !faithful;
                }
            }
            if (faithful) {
                form = std::move(*look);
            } else if (allowEscapes) {
                form = escapedForm(component);
            } else {
                result.problem = clash ? PathProblem::Ambiguous : PathProblem::Unrepresentable;
                result.culprit = cp932 + (clash ? *look : escapedForm(component));
                return result;
            }
        }
        cp932 += form;
        cp932 += '/';
        system = joinPath(system, component, absolute);
    }
    if (!components.empty()) cp932.pop_back();
    if (!systemPath.empty() && systemPath.back() == '/' && !components.empty()) cp932 += '/';
    result.path = std::move(cp932);
    return result;
}

std::string describePathProblem(const PathConversion& conversion) {
    switch (conversion.problem) {
        case PathProblem::None:
            return {};
        case PathProblem::Invalid:
            return "invalid name: " + conversion.culprit;
        case PathProblem::Unrepresentable:
            return "name not representable in CP932: " + conversion.culprit;
        case PathProblem::Ambiguous:
            return "ambiguous name: " + conversion.culprit;
    }
    return {};
}

}  // namespace lha
