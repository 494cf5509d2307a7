// Name matching: full path, then file name, then wildcards; byte for byte.
#include "archive/name_match.h"

#include <cstdint>
#include <string>

#include "header/entry_path.h"
#include "lha/codepage.h"

namespace lha {
namespace {

std::string normalizeName(std::string_view name) {
    std::string n = normalizeSeparators(name, true);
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

std::size_t charWidth(std::string_view s, std::size_t i) {
    return isCp932LeadByte(static_cast<std::uint8_t>(s[i])) && i + 1 < s.size() ? 2 : 1;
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
        } else if (p < pattern.size() && pattern[p] == '?') {
            ++p;
            t += charWidth(text, t);
        } else if (p < pattern.size()) {
            const std::size_t w = charWidth(pattern, p);
            if (text.substr(t, w) == pattern.substr(p, w)) {
                p += w;
                t += w;
            } else if (starP != std::string_view::npos) {
                p = starP;
                starT += charWidth(text, starT);
                t = starT;
            } else {
                return false;
            }
        } else if (starP != std::string_view::npos) {
            p = starP;
            starT += charWidth(text, starT);
            t = starT;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

Result<Selection> selectEntries(const std::vector<Entry>& entries, std::string_view name) {
    const std::string wanted = normalizeName(name);
    Selection selection;
    auto collect = [&](auto&& matches, MatchKind kind) {
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (matches(entries[i])) selection.indices.push_back(i);
        selection.kind = kind;
        return !selection.indices.empty();
    };
    const bool found =
        collect([&](const Entry& e) { return e.path == wanted || e.storedPath == wanted; },
                MatchKind::FullPath) ||
        collect(
            [&](const Entry& e) {
                return fileNameOf(e.path) == wanted || fileNameOf(e.storedPath) == wanted;
            },
            MatchKind::FileName) ||
        (wanted.find_first_of("*?") != std::string::npos &&
         collect(
             [&](const Entry& e) {
                 if (wanted == "*" || wanted == "*.*") return true;
                 // A pattern with a folder matches the full path, one without the file name.
                 const bool withFolder = wanted.find('/') != std::string::npos;
                 return withFolder ? wildcardMatch(wanted, e.path)
                                   : wildcardMatch(wanted, fileNameOf(e.path));
             },
             MatchKind::Wildcard));
    if (!found) return Error::NoMatch;
    const std::string_view firstFolder = folderOf(entries[selection.indices.front()].path);
    for (std::size_t i : selection.indices)
        if (folderOf(entries[i].path) != firstFolder) selection.spansFolders = true;
    return selection;
}

}  // namespace lha
