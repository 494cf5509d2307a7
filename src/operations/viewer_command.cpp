// The viewer's argument vector.
#include "operations/viewer_command.h"

#include "archiver/command_text.h"

namespace mokuren {

std::vector<std::string> viewerArguments(std::string_view viewer, std::string_view file) {
    std::vector<std::string> argv = splitCommandLine(viewer);
    if (argv.empty() || argv.front().empty()) return {};
    // The same vector as cutting "viewer quoteArg(file)", without relying on the viewer text
    // closing its quotes.
    argv.emplace_back(file);
    return argv;
}

}  // namespace mokuren
