// Opening the archive named by a command.
#include "command/archive_session.h"

#include "command/result_code.h"
#include "lha/codepage.h"
#include "lha/system_path.h"
#include "sfx/sfx_rewrite.h"

namespace lha {
namespace {

// Turns the archive path that a command names into an open reader or a begun rewrite, and each
// failure on the way into one output line with a result code. Paths are converted from CP932
// first, because the file system gets the converted path while messages keep the name as the
// command gave it. A function here that returns an empty optional has already reported why, so its
// caller only has to stop. Rewrite failures go through describeRewrite(), which picks the code and
// words by step, and reportRewrite(), which records them.
std::optional<ArchiveReader> report(std::string_view archive, Result<ArchiveReader> reader,
                                    CommandOutput& output) {
    if (!reader) {
        const Error e = reader.error();
        output.fail(resultFor(e, Stage::Reading),
                    std::string(archive) + ": " + std::string(whyNotOpened(e)));
        return std::nullopt;
    }
    return std::move(reader).value();
}

}  // namespace

std::optional<std::string> toFileSystemPath(std::string_view cp932, CommandOutput& output) {
    PathConversion path = systemPathFromCp932(cp932);
    if (path) return std::move(path.path);
    // Only an ambiguous name has a code of its own; every other conversion problem shares
    // kNameEncoding.
    output.fail(
        path.problem == PathProblem::Ambiguous ? result::kAmbiguousName : result::kNameEncoding,
        describePathProblem(path));
    return std::nullopt;
}

std::pair<std::int16_t, std::string> describeRewrite(const RewriteFailure& failure,
                                                     std::string_view archive,
                                                     std::string_view written,
                                                     const RewriteWords& words) {
    const Error e = failure.error;
    auto line = [](std::string_view name, std::string_view why) {
        return std::string(name) + ": " + std::string(why);
    };
    // Lock, Open and Damaged name the archive, the later steps name `written`. There is no default
    // case, so a step outside the list drops to kInternal below.
    switch (failure.step) {
        case RewriteStep::Lock:
            return {resultFor(e, Stage::Reading), line(archive, whyNotOpened(e))};
        case RewriteStep::Open:
            return {resultFor(e, Stage::Reading),
                    line(archive, words.cannotOpen.empty() ? whyNotOpened(e) : words.cannotOpen)};
        case RewriteStep::Damaged:
            return {result::kBrokenArchive,
                    line(archive, "the archive is damaged" + std::string(words.damaged))};
        case RewriteStep::Create:
            return {resultFor(e), line(written, whyNotWritten(e))};
        case RewriteStep::Write:
            return {resultFor(e), line(written, "write failed")};
        case RewriteStep::Replace:
            return {resultFor(e),
                    line(written, e == Error::Busy ? describe(e) : words.cannotReplace)};
    }
    return {result::kInternal, line(written, describe(e))};
}

std::int16_t reportRewrite(const RewriteFailure& failure, std::string_view archive,
                           std::string_view written, const RewriteWords& words,
                           CommandOutput& output) {
    // Stopped by the caller while waiting for another writer: nothing was changed.
    if (failure.step == RewriteStep::Lock && failure.error == Error::Cancelled)
        return output.stopCancelled();
    // fail() returns the command's first failure, so the result can differ from `code` when
    // something failed earlier.
    auto [code, message] = describeRewrite(failure, archive, written, words);
    return output.fail(code, message);
}

std::optional<ArchiveRewrite> beginArchiveRewrite(const std::string& archive,
                                                  ArchiveRewrite::Need need,
                                                  const RewriteWords& words,
                                                  CommandOutput& output) {
    auto path = toFileSystemPath(archive, output);
    if (!path) return std::nullopt;
    std::optional<ArchiveRewrite> rewrite(std::in_place, std::move(*path), rewriteFrame);
    // Set before begin(), which may have to wait. The lambda refers to `output`, so that must live
    // as long as the rewrite can call it.
    rewrite->whileWaiting([&output] { return output.progressWaiting(); });
    if (auto f = rewrite->begin(need)) {
        // The archive is also the file being written here, so it fills both names.
        reportRewrite(*f, archive, archive, words, output);
        return std::nullopt;
    }
    return rewrite;
}

std::optional<ArchiveReader> openArchive(std::string_view archive, CommandOutput& output) {
    // An empty visitor leaves the entries to be kept in the reader.
    return openArchive(archive, EntryVisitor(), output);
}

std::optional<ArchiveReader> openArchive(std::string_view archive, const EntryVisitor& visit,
                                         CommandOutput& output) {
    auto path = toFileSystemPath(archive, output);
    if (!path) return std::nullopt;
    return report(archive, ArchiveReader::open(*path, visit), output);
}

void reportWalk(const ArchiveReader& reader, std::string_view archive, CommandOutput& output,
                bool dataTellsCut) {
    const Status s = reader.walkStatus();
    // With `dataTellsCut` a cut-off last entry is passed over here, since reading its data reports
    // it; a broken header elsewhere still goes on to fail().
    if (s || (dataTellsCut && reader.endsInCutEntry())) return;
    output.fail(resultFor(s.error()), std::string(archive) + ": " +
                                          std::string(describe(s.error())) + " at offset " +
                                          std::to_string(reader.walkErrorOffset()));
}

}  // namespace lha
