// "d": select, then rewrite once without the selected entries.
#include <algorithm>

#include "archive/archive_rewrite.h"
#include "archive/name_match.h"
#include "command/archive_session.h"
#include "command/result_code.h"
#include "command/writing_verbs.h"

namespace lha {
namespace {

// Whether a self-extractor's program followed by an end marker alone, as deleting its last
// entry leaves it, is read as an archive of no entry (the reader recognises it only where the
// program's header says where its archive goes).
bool readsAsEmpty(const ArchiveReader& reader) {
    std::vector<std::uint8_t> emptied = reader.read(0, reader.firstHeaderOffset());
    emptied.push_back(0);
    auto again = ArchiveReader::fromBytes(emptied);
    return again && again->entries().empty() && again->walkStatus().ok() &&
           again->firstHeaderOffset() == reader.firstHeaderOffset();
}

constexpr RewriteWords kDeleteWords{{}, "; nothing deleted", "cannot replace the archive"};
}  // namespace

// Deletes entries by copying all the others into a new file that then replaces the archive.
// runDelete passes the names and position switches to deleteFromArchive, which locks the archive,
// reads its entry table and clears one keep flag for each selected entry. Those flags then drive
// the progress totals, the copy and the final messages. Until the commit succeeds, the archive on
// disk is untouched.
std::int16_t runDelete(const Request& request, CommandOutput& output) {
    return deleteFromArchive(request.archive, request.names, output, positionSwitches(request));
}

std::int16_t deleteFromArchive(const std::string& archive, const std::vector<std::string>& names,
                               CommandOutput& output, const std::vector<std::string>& positions) {
    if (names.empty() && positions.empty())
        return output.fail(result::kBadCommand, "d: no entry named");
    auto begun = beginArchiveRewrite(archive, ArchiveRewrite::Need::Archive, kDeleteWords, output);
    if (!begun) return output.result();
    ArchiveRewrite& rewrite = *begun;
    auto failed = [&](const RewriteFailure& f) {
        return reportRewrite(f, archive, archive, kDeleteWords, output);
    };

    const auto& entries = rewrite.reader()->entries();
    std::vector<bool> keep(entries.size(), true);
    for (const auto& name : names) {
        auto selection = selectEntries(entries, name);
        if (!selection) return output.fail(result::kNoMatch, name + ": no such entry");
        if (selection->kind == MatchKind::FileName && selection->spansFolders)
            return output.fail(result::kAmbiguousName,
                               name + ": names entries in several folders; give the full path");
        for (auto i : selection->indices) keep[i] = false;
    }
    for (const auto& position : positions) {
        auto index = entryAtPosition(entries.size(), position);
        if (!index)
            return output.fail(resultFor(index.error()),
                               position + ": " + std::string(describe(index.error())));
        keep[*index] = false;
    }

    // Someone else's program (its stub kept) left with no entry must still read as an archive.
    const ArchiveReader& reader = *rewrite.reader();
    if (rewrite.frame().keepStub && reader.firstHeaderOffset() > 0 &&
        std::find(keep.begin(), keep.end(), true) == keep.end() && !readsAsEmpty(reader))
        return output.fail(
            result::kBadCommand,
            archive +
                ": deleting every entry would leave a program that does not read back as an empty "
                "archive; nothing deleted (remove the file instead)");

    if (auto f = rewrite.start()) return failed(*f);
    // Progress: the entries deleted, the bytes copied. A request to stop abandons the rewrite
    // (the uncommitted file goes with `rewrite`): the archive stays as it was.
    std::uint64_t deleting = 0;
    std::string_view firstName;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (keep[i]) continue;
        if (deleting++ == 0) firstName = entries[i].path;
    }
    output.progressStart(deleting, rewrite.keptBytes(keep));
    output.progressEntry(firstName);
    const ByteProgress progress = [&](std::uint64_t n) { return output.progressBytes(n); };
    const auto copied = rewrite.copyKept(keep, progress);
    if (output.cancelled()) return output.stopCancelled();
    if (copied) return failed(*copied);
    if (auto f = rewrite.commit()) return failed(*f);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (keep[i]) continue;
        output.line(entries[i].path + " deleted");
        output.progressEntryDone();
    }
    output.progressFinish();
    return output.result();
}

}  // namespace lha
