// The viewer's command line as an argument vector: the viewer (a program path and its fixed
// arguments, quoted like command texts) cut with the command-text rule, then the file to show as
// one argument of its own. The program is started without a shell, so no name can change what
// runs.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace mokuren {

// Empty when the viewer names no program (there is nothing to run).
std::vector<std::string> viewerArguments(std::string_view viewer, std::string_view file);

}  // namespace mokuren
