// The viewer's argument vector.
#include "operations/viewer_command.h"

#include <lha/command_text.h>

namespace mokuren {

std::vector<std::string> viewerArguments(std::string_view viewer, std::string_view file) {
    std::vector<std::string> argv;
    for (auto& token : lha::tokenize(viewer)) argv.push_back(std::move(token.text));
    if (argv.empty() || argv.front().empty()) return {};
    // The same vector as cutting "viewer quoteArgument(file)", without relying on the viewer text
    // closing its quotes.
    argv.emplace_back(file);
    return argv;
}

}  // namespace mokuren
