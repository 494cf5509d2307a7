// Path safety rules for extraction.
#include "archive/safe_path.h"

#include <cstdint>

#include "lha/codepage.h"

namespace lha {

Result<std::vector<std::string>> safeComponents(std::string_view path) {
    std::vector<std::string> components;
    if (path.empty()) return Error::UnsafeName;
    if (path.front() == '/') return Error::UnsafeName;  // absolute (also "//server" UNC)
    if (path.size() >= 2 && path[1] == ':' &&
        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z')))
        return Error::UnsafeName;  // drive letter
    std::size_t start = 0;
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
    if (components.empty()) return Error::UnsafeName;
    return components;
}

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
    if (auto utf8 = cp932ExactToUtf8(entry.path)) return safeComponents(*utf8);
    return Error::NameEncoding;
}

}  // namespace lha
