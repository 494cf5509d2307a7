// XDG association lookup, after the MIME applications associations and desktop entry layouts.
#include "platform/xdg_association.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

namespace mokuren {
namespace {

// Empty pieces are dropped, so "a;;b;" gives a and b. A list may therefore end in its separator,
// and callers may read front() of any part.
std::vector<std::string> splitList(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        if (!part.empty()) parts.push_back(part);
    return parts;
}

// A carriage return counts as blank, so a file with CRLF line ends reads the same as one with LF;
// getline has already taken the newline.
std::string trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const auto last = s.find_last_not_of(" \t\r");
    return s.substr(first, last - first + 1);
}

// The groups of a key file: group name -> key -> value (unlocalised keys only).
using KeyFile =
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;

// nullopt means the file could not be opened, while an empty or unrelated file gives a KeyFile in
// which value() finds nothing. Groups and entries keep file order, which value() relies on for
// duplicates.
std::optional<KeyFile> readKeyFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return std::nullopt;
    KeyFile groups;
    std::string line;
    while (std::getline(in, line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        if (line.front() == '[' && line.back() == ']') {
            groups.push_back({line.substr(1, line.size() - 2), {}});
            continue;
        }
        const auto eq = line.find('=');
        // An entry belongs to the last group header read, so one before the first header has no
        // home and is skipped.
        if (eq == std::string::npos || groups.empty()) continue;
        // The cut is at the first '=', so a value may hold more of them: "Exec=env A=1 foo" gives
        // the key Exec and the value "env A=1 foo".
        groups.back().second.push_back({trim(line.substr(0, eq)), trim(line.substr(eq + 1))});
    }
    return groups;
}

// The first match in file order wins. A group that appears twice is searched in both places, and a
// localised key such as "Name[de]" never matches its plain name, because the whole key is
// compared.
std::optional<std::string> value(const KeyFile& file, const std::string& group,
                                 const std::string& key) {
    for (const auto& [name, entries] : file) {
        if (name != group) continue;
        for (const auto& [k, v] : entries)
            if (k == key) return v;
    }
    return std::nullopt;
}

// The value of a desktop entry string: \s \n \t \r \\ escapes.
std::string unescapeValue(const std::string& raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is kept as it stands.
        if (raw[i] != '\\' || i + 1 == raw.size()) {
            out += raw[i];
            continue;
        }
        const char c = raw[++i];
        switch (c) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            // This turns a doubled backslash into one; any other escaped character also loses its
            // backslash.
            default:
                out += c;
                break;
        }
    }
    return out;
}

struct Dirs {
    std::vector<std::string> config;        // mimeapps.list folders, in order of precedence
    std::vector<std::string> applications;  // desktop entry folders, in order of precedence
};

// The user's own folder goes in before the system's in both lists. The callers take the first hit,
// so this order is the precedence.
Dirs xdgDirs(const XdgEnvironment& env) {
    auto var = [&](const char* name, const std::string& fallback) {
        auto v = env.getenv(name);
        // A variable that is set but empty counts as unset.
        return (v && !v->empty()) ? *v : fallback;
    };
    const std::string configHome = var("XDG_CONFIG_HOME", env.home + "/.config");
    const std::string dataHome = var("XDG_DATA_HOME", env.home + "/.local/share");
    Dirs dirs;
    dirs.config.push_back(configHome);
    for (const auto& d : splitList(var("XDG_CONFIG_DIRS", "/etc/xdg"), ':'))
        dirs.config.push_back(d);
    dirs.applications.push_back(dataHome + "/applications");
    for (const auto& d : splitList(var("XDG_DATA_DIRS", "/usr/local/share:/usr/share"), ':'))
        dirs.applications.push_back(d + "/applications");
    return dirs;
}

// The desktop entry file of an id: "a-b.desktop" may also live at "a/b.desktop".
std::optional<std::string> findDesktopFile(const std::string& id,
                                           const std::vector<std::string>& dirs) {
    // The folder is the outer loop, so a nested entry in an earlier folder wins over a flat one in
    // a later folder.
    for (const auto& dir : dirs) {
        std::string path = dir + "/" + id;
        if (access(path.c_str(), R_OK) == 0) return path;
        std::string nested = id;
        for (std::size_t dash = nested.find('-'); dash != std::string::npos;
             dash = nested.find('-', dash + 1)) {
            // Dashes turn into slashes from the left and stay turned: "a-b-c.desktop" is tried as
            // it is, then as "a/b-c.desktop", then as "a/b/c.desktop".
            nested[dash] = '/';
            path = dir + "/" + nested;
            if (access(path.c_str(), R_OK) == 0) return path;
        }
    }
    return std::nullopt;
}

bool isExecutableFile(const std::string& path) {
    struct stat st {};
    // The regular-file test is needed because folders usually pass X_OK too.
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The result is always an absolute path: spawnDetached refuses an argv[0] that does not begin with
// '/'.
std::optional<std::string> resolveProgram(const std::string& program, const XdgEnvironment& env) {
    if (program.empty()) return std::nullopt;
    if (program.find('/') != std::string::npos) {
        if (program.front() == '/' && isExecutableFile(program)) return program;
        return std::nullopt;  // a relative path means nothing without a shell's folder
    }
    const std::string path = env.getenv("PATH").value_or("/usr/local/bin:/usr/bin:/bin");
    for (const auto& dir : splitList(path, ':')) {
        // Relative PATH entries are passed over, since a hit there would depend on the current
        // folder.
        if (dir.front() != '/') continue;
        const std::string candidate = dir + "/" + program;
        if (isExecutableFile(candidate)) return candidate;
    }
    return std::nullopt;
}

std::optional<Association> loadApplication(const std::string& id, const Dirs& dirs,
                                           const XdgEnvironment& env) {
    const auto path = findDesktopFile(id, dirs.applications);
    if (!path) return std::nullopt;
    const auto file = readKeyFile(*path);
    if (!file) return std::nullopt;
    const std::string group = "Desktop Entry";
    // An entry without a Type is taken for an application.
    if (value(*file, group, "Type").value_or("Application") != "Application") return std::nullopt;
    if (value(*file, group, "Hidden").value_or("false") == "true") return std::nullopt;
    // A terminal program would start with no terminal to show it: useless as a viewer.
    if (value(*file, group, "Terminal").value_or("false") == "true") return std::nullopt;
    // TryExec only vetoes: the path it resolves to is thrown away, and the program started comes
    // from Exec.
    if (auto tryExec = value(*file, group, "TryExec");
        tryExec && !resolveProgram(unescapeValue(*tryExec), env))
        return std::nullopt;
    const auto exec = value(*file, group, "Exec");
    if (!exec) return std::nullopt;
    // Two layers of escaping come off in this order, first the key file's, then Exec's own
    // quoting. In the file, "a\\$b" in quotes becomes "a\$b" here, and splitExec makes a$b of it.
    auto words = splitExec(unescapeValue(*exec));
    // An Exec of nothing but field codes leaves no words, and front() below needs one.
    if (!words || words->empty()) return std::nullopt;
    auto program = resolveProgram(words->front(), env);
    if (!program) return std::nullopt;
    // The first word gives way to its full path and the rest become arguments: "foo -r %f" may
    // give /usr/bin/foo with the single argument -r.
    Association association{*program, {words->begin() + 1, words->end()}};
    return association;
}

}  // namespace

XdgEnvironment systemXdgEnvironment() {
    XdgEnvironment env;
    // The value is copied at once, because the pointer from getenv may not survive a later change
    // of the environment.
    env.getenv = [](const std::string& name) -> std::optional<std::string> {
        const char* v = std::getenv(name.c_str());
        if (!v) return std::nullopt;
        return std::string(v);
    };
    env.home = env.getenv("HOME").value_or("");
    return env;
}

std::optional<std::vector<std::string>> splitExec(const std::string& exec) {
    std::vector<std::string> words;
    std::string word;
    // Kept apart from word.empty() so that a quoted empty argument survives: a "" b gives three
    // words, the middle one empty.
    bool inWord = false;
    bool inQuotes = false;
    bool fieldCodeOnly = false;  // the word so far is nothing but field codes
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (inQuotes) {
            if (c == '"') {
                inQuotes = false;
            } else if (c == '\\' && i + 1 < exec.size() &&
                       std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                // Inside quotes a backslash escapes only the quote, backquote, dollar and
                // backslash; before anything else it is an ordinary character.
                word += exec[++i];
            } else {
                word += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t') {
            // A word made only of field codes is dropped instead of becoming an empty argument.
            if (inWord && !(fieldCodeOnly && word.empty())) words.push_back(word);
            word.clear();
            inWord = false;
            fieldCodeOnly = false;
            continue;
        }
        if (!inWord) {
            inWord = true;
            // Assumed until a quote, a "%%" or an ordinary character proves otherwise.
            fieldCodeOnly = true;
        }
        if (c == '"') {
            inQuotes = true;
            fieldCodeOnly = false;
        } else if (c == '%' && i + 1 < exec.size()) {
            // The code letter is consumed with its '%', so it cannot land in the word. A '%' at
            // the very end has no letter and is kept as text by the branch below.
            const char code = exec[++i];
            if (code == '%') {
                word += '%';
                fieldCodeOnly = false;
            }
            // Every other field code (%f %F %u %U %i %c %k ...) stands for what we add later.
        } else {
            word += c;
            fieldCodeOnly = false;
        }
    }
    if (inQuotes) return std::nullopt;
    // The last word has no blank after it to close it, so the same test runs once more.
    if (inWord && !(fieldCodeOnly && word.empty())) words.push_back(word);
    return words;
}

// Defaults are tried while the lists are being read, so a usable one returns before later files
// are opened. Added associations wait until every list is read, and the caches come last.
std::optional<Association> findAssociation(const std::string& mimeType, const XdgEnvironment& env) {
    const Dirs dirs = xdgDirs(env);
    std::vector<std::string> desktops;
    if (auto current = env.getenv("XDG_CURRENT_DESKTOP")) {
        for (auto name : splitList(*current, ':')) {
            // The list files carry the desktop's name in lower case: "ubuntu:GNOME" looks for
            // ubuntu-mimeapps.list, then gnome-mimeapps.list.
            for (char& ch : name)
                ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
            desktops.push_back(name);
        }
    }
    // mimeapps.list files in order of precedence: per folder, the desktop's own list first.
    std::vector<std::string> lists;
    auto addFolder = [&](const std::string& dir) {
        for (const auto& desktop : desktops)
            lists.push_back(dir + "/" + desktop + "-mimeapps.list");
        lists.push_back(dir + "/mimeapps.list");
    };
    for (const auto& dir : dirs.config) addFolder(dir);
    for (const auto& dir : dirs.applications) addFolder(dir);

    std::set<std::string> removed;
    std::set<std::string> tried;
    auto tryId = [&](const std::string& id) -> std::optional<Association> {
        // The order matters: a removed id never enters tried, and an id that failed once is not
        // loaded again when another list or cache names it.
        if (removed.count(id) || !tried.insert(id).second) return std::nullopt;
        return loadApplication(id, dirs, env);
    };
    std::vector<std::string> added;
    for (const auto& listPath : lists) {
        const auto file = readKeyFile(listPath);
        if (!file) continue;
        if (auto defaults = value(*file, "Default Applications", mimeType))
            for (const auto& id : splitList(*defaults, ';'))
                if (auto app = tryId(id)) return app;
        if (auto more = value(*file, "Added Associations", mimeType))
            for (const auto& id : splitList(*more, ';')) added.push_back(id);
        // Read after the file's defaults, so a removal does not touch a default in the same file,
        // only those in later lists. Added associations and cache entries are tried later and meet
        // the full set.
        if (auto less = value(*file, "Removed Associations", mimeType))
            for (const auto& id : splitList(*less, ';')) removed.insert(id);
    }
    for (const auto& id : added)
        if (auto app = tryId(id)) return app;
    for (const auto& dir : dirs.applications) {
        const auto cache = readKeyFile(dir + "/mimeinfo.cache");
        if (!cache) continue;
        if (auto ids = value(*cache, "MIME Cache", mimeType))
            for (const auto& id : splitList(*ids, ';'))
                if (auto app = tryId(id)) return app;
    }
    return std::nullopt;
}

}  // namespace mokuren
