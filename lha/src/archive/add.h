// "a": create an archive or add files and folder trees to it, replacing entries of the same path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "codec/encoder.h"
#include "command/command_output.h"

namespace lha {

// The path an input is stored under: '/'-separated, with empty, "." and ".." components and any
// leading '/' dropped ("/a/./b/../c" -> "a/b/c"). May be empty ("." or "/").
std::string storedPathOf(const std::string& givenPath);

// Adds `inputs` (CP932 paths as the command named them) to the archive at `archive` (CP932).
// All or nothing: on any failure (a missing or unreadable input, a name that has no CP932 form,
// a broken existing archive, a write error) the archive stays exactly as it was and the output
// says why. Returns a code of lha::result.
std::int16_t addToArchive(const std::string& archive, const std::vector<std::string>& inputs,
                          const EncoderOptions& options, CommandOutput& output);

}  // namespace lha
