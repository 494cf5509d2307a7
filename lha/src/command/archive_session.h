// What every reading verb does first: convert the archive path, open it, report failures.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "archive/archive_reader.h"
#include "archive/archive_rewrite.h"
#include "command/command_output.h"

namespace lha {

// The system path that a command's CP932 path names, resolved against the file system
// (lha::systemPathFromCp932). When it cannot be resolved, reports why to `output` (result 11
// for an ambiguous name, 12 for one that cannot be converted) and returns std::nullopt.
std::optional<std::string> toFileSystemPath(std::string_view cp932, CommandOutput& output);

// The words a writing verb gives the failures of its rewrite (archive/archive_rewrite.h) that
// it names in its own way; every other step reads the same for every verb.
struct RewriteWords {
    std::string_view cannotOpen;     // Open: in place of why the archive did not open
    std::string_view damaged;        // Damaged: after "the archive is damaged"
    std::string_view cannotReplace;  // Replace, but for Busy
};

// The result and the line for a failed rewrite step: the archive (CP932, as the command named
// it) names the reading steps, `written` the file being written.
std::pair<std::int16_t, std::string> describeRewrite(const RewriteFailure& failure,
                                                     std::string_view archive,
                                                     std::string_view written,
                                                     const RewriteWords& words);

// Reports a failed rewrite step to `output` and returns its result. The archive (CP932, as the
// command named it) names the reading steps, `written` the file being written.
std::int16_t reportRewrite(const RewriteFailure& failure, std::string_view archive,
                           std::string_view written, const RewriteWords& words,
                           CommandOutput& output);

// The rewrite of a writing verb's archive (CP932, as the command named it), begun: converted to
// its system path, locked and read as `need` says, our own programs framed anew. While another
// writer holds the archive, `output` hears that this one waits, and may stop it. On failure
// reports why (in `words`) and returns std::nullopt.
std::optional<ArchiveRewrite> beginArchiveRewrite(const std::string& archive,
                                                  ArchiveRewrite::Need need,
                                                  const RewriteWords& words, CommandOutput& output);

// Opens the request's archive. On failure writes the reason to `output` (with its result) and
// returns std::nullopt. A walk that stopped at a broken header is reported by reportWalk().
std::optional<ArchiveReader> openArchive(std::string_view archive, CommandOutput& output);
// The same, handing each entry to `visit` instead of keeping it (see ArchiveReader::open).
std::optional<ArchiveReader> openArchive(std::string_view archive, const EntryVisitor& visit,
                                         CommandOutput& output);

// Writes a line and records a failure when the walk did not end cleanly. A verb that reads the
// entries' data passes `dataTellsCut`: an entry whose data is cut off then fails by itself when
// it is selected, and is no failure of the others.
void reportWalk(const ArchiveReader& reader, std::string_view archive, CommandOutput& output,
                bool dataTellsCut = false);

}  // namespace lha
