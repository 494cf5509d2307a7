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
// components, NUL and control bytes. "." and empty components are dropped.
// Error::NameEncoding when the name cannot be given in UTF-8.
Result<std::vector<std::string>> safeComponents(const Entry& entry);

// Splits a '/'-separated UTF-8 path with the same rules.
Result<std::vector<std::string>> safeComponents(std::string_view utf8Path);

}  // namespace lha
