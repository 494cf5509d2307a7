// The path resolver: CP932 paths to the system's names and back, against the real file system.
#include "lha/system_path.h"

#include <dirent.h>

#include <memory>
#include <vector>

#include "common/cp932_forms.h"
#include "common/exact_text.h"
#include "common/look_alike.h"

namespace lha {
namespace {

// Separator positions of a CP932 path: '/' and '\' outside double-byte characters and escapes.
std::vector<std::string> splitCp932Path(std::string_view path, bool& absolute) {
    std::vector<std::string> components;
    bool leadingEscape = false;
    // The readEscape() call has to come before the test of leadingEscape, because it is what sets
    // the flag. A leading '\' makes the path absolute only when it starts neither a well-formed
    // nor a malformed escape.
    absolute = !path.empty() &&
               (path.front() == '/' ||
                (path.front() == '\\' && !readEscape(path, 0, leadingEscape) && !leadingEscape));
    std::string current;
    std::size_t i = 0;
    while (i < path.size()) {
        const auto b = static_cast<std::uint8_t>(path[i]);
        // A 0x5C that is the second byte of a double-byte character never arrives here, since the
        // step at the end of the loop passes over whole characters. A '\' seen at this point
        // therefore starts an escape or separates.
        if (b == '\\') {
            bool malformed = false;
            auto esc = readEscape(path, i, malformed);
            if (esc || malformed) {  // a malformed one stays, for the conversion to refuse
                // For a malformed escape only the '\' is copied, and the bytes after it go through
                // the loop as ordinary text.
                const std::size_t length = esc ? esc->length : 1;
                current.append(path.substr(i, length));
                i += length;
                continue;
            }
        }
        if (b == '/' || b == '\\') {
            // Empty components are dropped, so "a//b" and "a/b/" both give "a", "b". The clear()
            // after the move puts the moved-from string back into a known state.
            if (!current.empty()) components.push_back(std::move(current));
            current.clear();
            ++i;
            continue;
        }
        const std::size_t width = cp932CharLength(path, i);
        current.append(path.substr(i, width));
        i += width;
    }
    if (!current.empty()) components.push_back(std::move(current));
    return components;
}

// Only '/' separates here: a '\' is an ordinary character in a system name and stays in its
// component. Empty components are dropped, as in splitCp932Path().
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

// An empty parent means that no component has been joined yet, which is the only time `absolute`
// matters: "" and "usr" give "/usr" or "usr", and "/usr" and "lib" then give "/usr/lib".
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
    // One unit stands for one code point, so differing counts rule a name out before any character
    // is compared. A name that is not valid UTF-8 answers to nothing.
    auto points = decodeUtf8(name);
    if (!points || points->size() != component.size()) return false;
    for (std::size_t k = 0; k < component.size(); ++k) {
        const Unit& u = component[k];
        const char32_t cp = (*points)[k];
        if (u.escape) {
            if (cp != u.codePoint) return false;
            continue;
        }
        // ASCII matches only itself; the look-alikes below are tried for other characters alone.
        if (u.bytes.size() == 1 && static_cast<std::uint8_t>(u.bytes[0]) < 0x80) {
            if (cp != static_cast<std::uint8_t>(u.bytes[0])) return false;
            continue;
        }
        auto standard = cp932ToUtf8(u.bytes);
        if (standard && *standard == utf8Of(cp)) continue;
        auto look = lookAlikeOf(cp);
        if (!look || *look != u.bytes) return false;
    }
    return true;
}

// Tells whether a component can reach an existing name other than its standard mapping. Where it
// is false, the callers skip reading the folder. Escapes don't count, as they name one exact
// character.
bool needsFolderRead(const std::vector<Unit>& component) {
    for (const Unit& u : component)
        if (!u.escape && u.bytes.size() == 2 &&
            isSharedLookAlike(static_cast<std::uint8_t>(u.bytes[0]),
                              static_cast<std::uint8_t>(u.bytes[1])))
            return true;
    return false;
}

// unique_ptr calls this only for a non-null pointer, so a failed opendir() never reaches
// closedir().
struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

// The existing names in `folder` that answer to `component`.
std::vector<std::string> answeringNames(const std::string& folder,
                                        const std::vector<Unit>& component) {
    std::vector<std::string> found;
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.empty() ? "." : folder.c_str()));
    // A folder that cannot be opened gives the same empty list as one without a match, and the
    // callers then go by the standard mapping.
    if (!dir) return found;
    while (dirent* e = readdir(dir.get())) {
        std::string_view name = e->d_name;
        if (name == "." || name == "..") continue;
        // The name is copied because the next readdir() may overwrite the entry that the view
        // points into.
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
        // For the first component of an absolute path the parent is still empty and the folder to
        // read is the root. A relative path keeps the empty parent, which answeringNames() reads
        // as ".".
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
        // A single existing name wins even where it differs from the standard mapping, so the path
        // reaches that file instead of naming a new one.
        if (names.size() == 1) {
            result.path = names.front();
            return result;
        }
    }
    result.path = std::move(*standard);
    return result;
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
        // A '\' within a system name must be escaped although CP932 has that byte, as
        // splitCp932Path() would otherwise take it for a separator.
        if (bytes && cp != U'\\' && !shared)
            out += *bytes;
        else
            out += codePointEscape(cp);
    }
    return out;
}

}  // namespace

PathConversion systemPathFromCp932(std::string_view cp932Path) {
    PathConversion result;
    bool absolute = false;
    std::vector<std::string> components = splitCp932Path(cp932Path, absolute);
    std::string system;
    std::string cp932SoFar = absolute ? "/" : "";
    for (const std::string& component : components) {
        // Extended before the component is resolved, so that a culprit ends with the component at
        // fault.
        cp932SoFar += component;
        std::string name;
        if (component == "." || component == "..") {
            name = component;
        } else {
            // `system` holds the names already resolved, so each component is looked up in the
            // folder that the earlier ones really reached.
            PathConversion one = resolveComponent(system, absolute, component, cp932SoFar);
            if (!one) return one;
            name = std::move(one.path);
        }
        system = joinPath(system, name, absolute);
        cp932SoFar += '/';
    }
    // A path of separators only, such as "/", has no components and would otherwise come out
    // empty.
    if (system.empty() && absolute) system = "/";
    result.path = std::move(system);
    return result;
}

PathConversion cp932PathFromSystem(std::string_view systemPath, bool allowEscapes) {
    PathConversion result;
    bool absolute = false;
    std::vector<std::string> components = splitSystemPath(systemPath, absolute);
    std::string system;  // the system path so far, to resolve look-alike forms against
    // Either empty or ending in '/' at the top of each round, so a culprit is formed by appending
    // the component.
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
                // Without a shared look-alike no other name can compete for this form, so the
                // folder is not read.
                if (!parts || !needsFolderRead(*parts)) {
                    faithful = true;
                } else {
                    auto names = answeringNames(system.empty() && absolute ? "/" : system, *parts);
                    // With no answering name, the form serves if its standard mapping gives this
                    // component back. Otherwise this component must be the one name that answers.
                    // If two names answer, or a single different one, it is a clash.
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
        // The original name is joined, not its CP932 form, because the next round opens this
        // folder on the file system.
        system = joinPath(system, component, absolute);
    }
    // Takes off the separator added after the last component: "/a/b/" becomes "/a/b". Without
    // components the text is "/" or empty and must stay as it is.
    if (!components.empty()) cp932.pop_back();
    // A trailing '/' of the input is kept, as a single one: "a//" gives "a/".
    // systemPathFromCp932() does not keep it.
    if (!systemPath.empty() && systemPath.back() == '/' && !components.empty()) cp932 += '/';
    result.path = std::move(cp932);
    return result;
}

// The prefixes are plain ASCII, so joined to the culprit they leave the message valid CP932 text.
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
    // Reached only by a value outside the enumerators, since each of them returns within the
    // switch.
    return {};
}

}  // namespace lha
