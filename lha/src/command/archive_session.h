// What every reading verb does first: convert the archive path, open it, report failures.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "archive/archive_reader.h"
#include "command/command_output.h"

namespace lha {

// The CP932 text of a command as a file-system (UTF-8) path; std::nullopt when it cannot be.
std::optional<std::string> toFileSystemPath(std::string_view cp932);

// Opens the request's archive. On failure writes the reason to `output` (with its result) and
// returns std::nullopt. A walk that stopped at a broken header is reported by reportWalk().
std::optional<ArchiveReader> openArchive(std::string_view archive, CommandOutput& output);

// The same for an archive a writer opened and locked already (`fd`, duplicated here).
std::optional<ArchiveReader> openArchive(std::string_view archive, int fd, CommandOutput& output);

// Writes a line and records a failure when the walk did not end cleanly.
void reportWalk(const ArchiveReader& reader, std::string_view archive, CommandOutput& output);

}  // namespace lha
