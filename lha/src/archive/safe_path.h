// Turning a stored path into file-system components that cannot leave the destination.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "header/entry.h"

namespace lha {

// The entry's path as UTF-8 components for the file system. Refused (Error::UnsafeName):
// absolute paths (the header reader already made stored ones relative), drive letters, ".."
// components, NUL and control bytes, and characters the system would show as something else
// (C1 controls, bidirectional controls, line separators, invisible characters such as U+200B
// and U+FEFF). "." and empty components are dropped.
// Error::NameEncoding when the name cannot be given in UTF-8.
Result<std::vector<std::string>> safeComponents(const Entry& entry);

// The most a path below the destination may have, checked before any of its folders is made:
// components (folders and name), and bytes of its UTF-8 form with '/' between components (the
// system's PATH_MAX less its NUL, so that every file written can be opened by its path).
inline constexpr std::size_t kMaxPathLevels = 1024;
inline constexpr std::size_t kMaxPathBytes = 4095;

// Error::PathTooDeep or Error::PathTooLong for components beyond those limits.
Status checkPathLimits(const std::vector<std::string>& components);

// Splits a '/'-separated UTF-8 path with the same rules.
Result<std::vector<std::string>> safeComponents(std::string_view utf8Path);

}  // namespace lha
