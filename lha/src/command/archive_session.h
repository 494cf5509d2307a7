// What every reading verb does first: convert the archive path, open it, report failures.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "archive/archive_lock.h"
#include "archive/archive_reader.h"
#include "command/command_output.h"

namespace lha {

// The system path that a command's CP932 path names, resolved against the file system
// (lha::systemPathFromCp932). When it cannot be resolved, reports why to `output` (result 11
// for an ambiguous name, 12 for one that cannot be converted) and returns std::nullopt.
std::optional<std::string> toFileSystemPath(std::string_view cp932, CommandOutput& output);

// A writing verb's archive: its system path, locked against other writers.
struct LockedArchive {
    std::string path;
    ArchiveLock lock;
};

// Converts the archive's CP932 path (toFileSystemPath) and takes the writers' lock on it. On
// failure writes the reason to `output` (with its result) and returns std::nullopt.
std::optional<LockedArchive> lockArchive(const std::string& archive, CommandOutput& output);

// Opens the request's archive. On failure writes the reason to `output` (with its result) and
// returns std::nullopt. A walk that stopped at a broken header is reported by reportWalk().
std::optional<ArchiveReader> openArchive(std::string_view archive, CommandOutput& output);
// The same, handing each entry to `visit` instead of keeping it (see ArchiveReader::open).
std::optional<ArchiveReader> openArchive(std::string_view archive, const EntryVisitor& visit,
                                         CommandOutput& output);

// The same for an archive a writer opened and locked already (`fd`, duplicated here).
std::optional<ArchiveReader> openArchive(std::string_view archive, int fd, CommandOutput& output);

// Writes a line and records a failure when the walk did not end cleanly. A verb that reads the
// entries' data passes `dataTellsCut`: an entry whose data is cut off then fails by itself when
// it is selected, and is no failure of the others.
void reportWalk(const ArchiveReader& reader, std::string_view archive, CommandOutput& output,
                bool dataTellsCut = false);

}  // namespace lha
