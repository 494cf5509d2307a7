// "d": select, then rewrite once without the selected entries.
#include <fcntl.h>
#include <unistd.h>

#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive/atomic_file.h"
#include "archive/name_match.h"
#include "command/archive_session.h"
#include "command/result_code.h"
#include "command/writing_verbs.h"
#include "sfx/sfx_rewrite.h"

namespace lha {

std::int16_t runDelete(const Request& request, CommandOutput& output) {
    return deleteFromArchive(request.archive, request.names, output);
}

std::int16_t deleteFromArchive(const std::string& archive, const std::vector<std::string>& names,
                               CommandOutput& output) {
    auto fail = [&](std::int16_t code, const std::string& message) {
        output.fail(code, message);
        return output.result();
    };
    if (names.empty()) return fail(result::kBadCommand, "d: no entry named");
    auto archiveFs = toFileSystemPath(archive);
    if (!archiveFs) return fail(result::kNameEncoding, archive + ": not a valid CP932 name");
    auto reader = openArchive(archive, output);
    if (!reader) return output.result();
    // Rewriting a damaged archive would silently drop whatever follows the damage.
    if (!reader->walkStatus())
        return fail(result::kBrokenArchive, archive + ": the archive is damaged; nothing deleted");

    const auto& entries = reader->entries();
    std::vector<bool> keep(entries.size(), true);
    for (const auto& name : names) {
        auto selection = selectEntries(entries, name);
        if (!selection) return fail(result::kNoMatch, name + ": no such entry");
        if (selection->kind == MatchKind::FileName && selection->spansFolders)
            return fail(result::kAmbiguousName,
                        name + ": names entries in several folders; give the full path");
        for (auto i : selection->indices) keep[i] = false;
    }

    int fd = ::open(archiveFs->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(result::kCannotOpen, archive + ": cannot read");
    auto out = AtomicFile::create(*archiveFs);
    if (!out) {
        ::close(fd);
        return fail(resultFor(out.error()),
                    archive + ": " + std::string(whyNotWritten(out.error())));
    }
    const bool selfExtractor = isOurSelfExtractor(*reader);
    Status copied = beginRewrite(*out, selfExtractor);
    if (copied) copied = copyKeptEntries(*out, fd, *reader, keep, !selfExtractor);
    ::close(fd);
    if (!copied) return fail(resultFor(copied.error()), archive + ": write failed");
    if (auto s = endRewrite(*out, selfExtractor); !s)
        return fail(resultFor(s.error()), archive + ": write failed");
    if (auto s = out->commit(); !s)
        return fail(resultFor(s.error()), archive + ": cannot replace the archive");
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (!keep[i]) output.line(entries[i].path + " deleted");
    return output.result();
}

}  // namespace lha
