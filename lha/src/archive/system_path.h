// The path resolver of commands and of the program: CP932 paths to the system's (UTF-8) paths
// and back. It reads folders, so it belongs to the archive layer, which owns the file system.
//
// systemPathFromCp932() resolves a CP932 path against the real file system component by
// component. A component that exists under a name whose look-alike form is the same CP932 text
// reaches that name ("第1～3話.lzh" reaches the file "第1〜3話.lzh", "d￥" the folder "d¥");
// two existing names with the same form are ambiguous and fail, naming the component; a
// component that does not exist takes the standard mapping (it is about to be created). \u{X}
// escapes always mean exactly that character. cp932PathFromSystem() is the reverse for paths
// coming in: each component takes its look-alike form when that resolves back to the same
// name, else (when allowed) its exact form with escapes, else it fails.
#pragma once

#include <string>
#include <string_view>

namespace lha {

// Why a path could not be converted.
enum class PathProblem {
    None,
    Invalid,          // not valid CP932 (or UTF-8), or a malformed escape
    Unrepresentable,  // a system name with no look-alike form, and escapes were not allowed
    Ambiguous,        // two existing names have the same CP932 form
};

struct PathConversion {
    std::string path;  // the converted path, when problem is None
    PathProblem problem = PathProblem::None;
    // The path up to and including the component at fault, as exact CP932 text; for Ambiguous
    // followed by " (" and the clashing names, exact CP932 text separated by ", ", and ")".
    std::string culprit;
    explicit operator bool() const noexcept { return problem == PathProblem::None; }
};

// A CP932 path (exact CP932 text; '/' and '\' separate, except a 0x5C second byte) to the
// system path that names it, resolved against the file system as described above. The path
// may be relative (to the working folder) or absolute; separators come out as '/', and "." and
// ".." components are kept as they are.
PathConversion systemPathFromCp932(std::string_view cp932Path);

// A system (UTF-8) path to CP932. `allowEscapes` false fails with Unrepresentable where a name
// has no look-alike form and with Ambiguous where its look-alike form names another file too;
// true writes such a component in its exact form. Bytes that are not UTF-8 fail with Invalid.
PathConversion cp932PathFromSystem(std::string_view systemPath, bool allowEscapes);

// A one-line message for a failed conversion, in exact CP932 text: "ambiguous name: ...".
std::string describePathProblem(const PathConversion& conversion);

}  // namespace lha
