// The program the desktop associates with a MIME type: the XDG mimeapps.list files, the
// mimeinfo.cache files and the desktop entries they name, resolved to a full program path
// without running a shell. All texts here are the system's (UTF-8).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mokuren {

struct XdgEnvironment {
    std::function<std::optional<std::string>(const std::string&)> getenv;
    std::string home;
};

// The system's environment and home folder.
XdgEnvironment systemXdgEnvironment();

struct Association {
    std::string program;                 // full path of the executable
    std::vector<std::string> arguments;  // the entry's fixed arguments, field codes removed
};

// The first usable application for `mimeType`: defaults first, then added associations, then
// the caches; entries that are hidden, removed, need a terminal, or whose program cannot be
// found are skipped. nullopt when there is none.
std::optional<Association> findAssociation(const std::string& mimeType, const XdgEnvironment& env);

// The words of a desktop entry's Exec value (its quoting rules), without field codes.
std::optional<std::vector<std::string>> splitExec(const std::string& exec);

}  // namespace mokuren
