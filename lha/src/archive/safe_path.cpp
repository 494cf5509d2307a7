// Path safety rules for extraction.
#include "archive/safe_path.h"

#include <cstdint>

#include "common/utf8.h"
#include "lha/codepage.h"

namespace lha {

// Splits a path into components and refuses the whole path at the first forbidden one, so a caller
// never gets part of it. For an entry the same checks run on the CP932 path and then on its UTF-8
// form, whose components are returned.
Result<std::vector<std::string>> safeComponents(std::string_view path) {
    std::vector<std::string> components;
    if (path.empty()) return Error::UnsafeName;
    if (path.front() == '/') return Error::UnsafeName;  // absolute (also "//server" UNC)
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        return Error::UnsafeName;  // drive letter
    std::size_t start = 0;
    // A trailing slash leaves start equal to the size; that last empty part is skipped and the
    // loop then ends.
    while (start <= path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) slash = path.size();
        std::string_view part = path.substr(start, slash - start);
        start = slash + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") return Error::UnsafeName;
        for (char c : part) {
            const auto b = static_cast<std::uint8_t>(c);
            if (b < 0x20 || b == 0x7F) return Error::UnsafeName;
        }
        components.emplace_back(part);
    }
    // Paths such as "." or "./" name nothing once their parts are dropped.
    if (components.empty()) return Error::UnsafeName;
    return components;
}

namespace {

// Characters a file manager or terminal would show as something else, or not at all: C1
// controls (as C0), the bidirectional controls that reorder what follows ("evil\u202Etxt.exe"
// shows as "evilexe.txt"), line and paragraph separators, and invisible characters that join
// nothing (zero-width space, word joiner, byte-order mark, soft hyphen, ...). The joiners
// U+200C and U+200D stay: scripts and emoji sequences need them.
bool showsAsSomethingElse(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0xAD || c == 0x61C || c == 0x180E || c == 0x200B ||
           c == 0x200E || c == 0x200F || (c >= 0x2028 && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF ||
           (c >= 0xFFF9 && c <= 0xFFFB);
}

// Whether valid UTF-8 text (what the exact conversion gives) holds such a character.
bool holdsHiddenCharacter(std::string_view utf8) {
    for (std::size_t i = 0; i < utf8.size();) {
        const std::optional<char32_t> c = nextCodePoint(utf8, i);
        if (!c) return false;
        if (showsAsSomethingElse(*c)) return true;
    }
    return false;
}

}  // namespace

Status checkPathLimits(const std::vector<std::string>& components) {
    if (components.size() > kMaxPathLevels) return Error::PathTooDeep;
    std::size_t bytes = components.empty() ? 0 : components.size() - 1;
    for (const std::string& component : components) bytes += component.size();
    if (bytes > kMaxPathBytes) return Error::PathTooLong;
    return {};
}

Result<std::vector<std::string>> safeComponents(const Entry& entry) {
    // Check the CP932 form first so that a refused name is refused whatever its encoding.
    if (auto check = safeComponents(entry.path); !check) return check.error();
    auto utf8 = cp932ExactToUtf8(entry.path);
    if (!utf8) return Error::NameEncoding;
    if (holdsHiddenCharacter(*utf8)) return Error::UnsafeName;
    return safeComponents(*utf8);
}

}  // namespace lha
