// Reading the list text back in tests, the way the program reads it.
#pragma once

#include <string>
#include <vector>

namespace lha::test {

// The path fields of the entry lines (TAB original TAB packed TAB path TAB position), with their
// \xNN escapes decoded and their \u{X} escapes kept: the exact CP932 text that names each entry.
std::vector<std::string> listedPaths(const std::string& listing);

}  // namespace lha::test
