// "d": delete entries, copying every other entry byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "command/command_output.h"

namespace lha {

// Deletes the entries that `names` select (the matching of "x"). All or nothing: a name that
// selects nothing, or that matches only by file name in more than one folder (ambiguous), fails
// the command and leaves the archive byte-identical. `archive` is CP932. Returns a code of
// lha::result.
std::int16_t deleteFromArchive(const std::string& archive, const std::vector<std::string>& names,
                               CommandOutput& output);

}  // namespace lha
