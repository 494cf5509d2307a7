// Name matching: full path, then file name, then wildcards; byte for byte.
#include "archive/name_match.h"

#include <cstdint>
#include <string>
#include <vector>

#include "header/entry_path.h"
#include "lha/codepage.h"

namespace lha {
namespace {

// The name as entry paths spell it: separators made '/', each \u{X} written as exact CP932
// text writes that character (the character itself where CP932 holds it exactly, else its
// canonical escape; an escaped '/' or '\' stays escaped and so never separates). `literal` is
// set when an escaped '*' or '?' asks for the character itself, `folder` when the name ends in a
// separator (it names a folder entry).
std::string normalizeName(std::string_view name, bool& literal, bool& folder) {
    std::string n;
    n.reserve(name.size());
    literal = false;
    std::size_t i = 0;
    while (i < name.size()) {
        const auto b = static_cast<std::uint8_t>(name[i]);
        if (b == '\\') {
            const std::size_t close = name.find('}', i);
            if (close != std::string_view::npos && name.compare(i, 3, "\\u{") == 0) {
                const std::string_view escape = name.substr(i, close + 1 - i);
                if (auto utf8 = cp932ExactToUtf8(escape)) {
                    if (*utf8 == "*" || *utf8 == "?") literal = true;
                    if (*utf8 == "/" || *utf8 == "\\")
                        n += codePointEscape(static_cast<unsigned char>((*utf8)[0]));
                    else
                        n += utf8ToCp932Exact(*utf8).value_or(std::string(escape));
                    i = close + 1;
                    continue;
                }
            }
        }
        if (cp932CharLength(name, i) == 2) {
            n.append(name.substr(i, 2));
            i += 2;
            continue;
        }
        n += b == '\\' || b == 0xFF ? '/' : static_cast<char>(b);
        ++i;
    }
    folder = n.size() > 1 && n.back() == '/';
    while (n.size() > 1 && n.back() == '/') n.pop_back();
    return n;
}

std::string_view fileNameOf(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view folderOf(std::string_view path) {
    auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
}

// One character: a CP932 double-byte character, a \u{X} escape or a byte.
std::size_t charWidth(std::string_view s, std::size_t i) {
    if (s[i] == '\\' && s.compare(i, 3, "\\u{") == 0) {
        const std::size_t close = s.find('}', i);
        if (close != std::string_view::npos) return close + 1 - i;
    }
    return cp932CharLength(s, i);
}

}  // namespace

bool wildcardMatch(std::string_view pattern, std::string_view text) {
    // Iterative matcher with one backtrack point for the last '*': linear in practice, and
    // never exponential on hostile patterns.
    std::size_t p = 0, t = 0;
    std::size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = ++p;
            starT = t;
            continue;
        }
        if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            t += charWidth(text, t);
            continue;
        }
        if (p < pattern.size()) {
            const std::size_t w = charWidth(pattern, p);
            if (text.substr(t, w) == pattern.substr(p, w)) {
                p += w;
                t += w;
                continue;
            }
        }
        // A mismatch or the pattern's end: the last '*' takes one more character, or none is left.
        if (starP == std::string_view::npos) return false;
        p = starP;
        starT += charWidth(text, starT);
        t = starT;
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

Result<Selection> selectEntries(const std::vector<Entry>& entries, std::string_view name) {
    bool literal = false, folder = false;
    const std::string wanted = normalizeName(name, literal, folder);
    Selection selection;
    // A folder entry "doc/" and a file "doc" both answer to "doc": "doc/" is only the folder's,
    // and "doc" the file's where there is one (the list shows the folder as "doc/"), so that a
    // command meant for one never acts on the other.
    auto collect = [&](auto&& matches, MatchKind kind) {
        bool files = false;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (!matches(entries[i]) || (folder && !entries[i].isDirectory)) continue;
            selection.indices.push_back(i);
            files = files || !entries[i].isDirectory;
        }
        if (files && kind != MatchKind::Wildcard)
            std::erase_if(selection.indices, [&](std::size_t i) { return entries[i].isDirectory; });
        selection.kind = kind;
        return !selection.indices.empty();
    };
    // "*" and "*.*" select everything, whatever the entries are called (an entry named "*.*"
    // is reached as \u{2A}.\u{2A}).
    const bool everything = !literal && (wanted == "*" || wanted == "*.*");
    const bool found =
        (everything && collect([](const Entry&) { return true; }, MatchKind::Wildcard)) ||
        (!everything && collect(
                            [&](const Entry& e) {
                                return e.namedPath() == wanted ||
                                       (!e.fromUtf16 && e.storedPath() == wanted);
                            },
                            MatchKind::FullPath)) ||
        (!everything && collect(
                            [&](const Entry& e) {
                                return fileNameOf(e.path) == wanted ||
                                       (!e.fromUtf16 && fileNameOf(e.storedPath()) == wanted);
                            },
                            MatchKind::FileName)) ||
        (!everything && !literal && wanted.find_first_of("*?") != std::string::npos &&
         collect(
             [&](const Entry& e) {
                 // A pattern with a folder matches the full path, one without the file name.
                 const bool withFolder = wanted.find('/') != std::string::npos;
                 return withFolder ? wildcardMatch(wanted, e.path)
                                   : wildcardMatch(wanted, fileNameOf(e.path));
             },
             MatchKind::Wildcard));
    // Everything of an archive of no entry is nothing, not a failure.
    if (everything && entries.empty()) return selection;
    if (!found) return Error::NoMatch;
    const std::string_view firstFolder = folderOf(entries[selection.indices.front()].path);
    for (std::size_t i : selection.indices)
        if (folderOf(entries[i].path) != firstFolder) selection.spansFolders = true;
    return selection;
}

Result<std::size_t> entryAtPosition(std::size_t entryCount, std::string_view positionSwitch) {
    std::string_view digits = positionSwitch;
    if (digits.substr(0, 2) == "-#") digits.remove_prefix(2);
    if (digits.empty() || digits.size() > 18) return Error::BadRequest;
    std::size_t position = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return Error::BadRequest;
        position = position * 10 + static_cast<std::size_t>(c - '0');
    }
    if (position == 0 || position > entryCount) return Error::NoMatch;
    return position - 1;
}

}  // namespace lha
