// Opening the archive named by a command.
#include "command/archive_session.h"

#include <fcntl.h>

#include "command/result_code.h"
#include "lha/codepage.h"
#include "lha/system_path.h"

namespace lha {
namespace {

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
    output.fail(
        path.problem == PathProblem::Ambiguous ? result::kAmbiguousName : result::kNameEncoding,
        describePathProblem(path));
    return std::nullopt;
}

std::optional<LockedArchive> lockArchive(const std::string& archive, CommandOutput& output) {
    auto path = toFileSystemPath(archive, output);
    if (!path) return std::nullopt;
    auto lock = ArchiveLock::acquire(*path);
    if (!lock) {
        output.fail(resultFor(lock.error(), Stage::Reading),
                    archive + ": " + std::string(whyNotOpened(lock.error())));
        return std::nullopt;
    }
    return LockedArchive{std::move(*path), std::move(lock).value()};
}

std::optional<ArchiveReader> openArchive(std::string_view archive, CommandOutput& output) {
    return openArchive(archive, EntryVisitor(), output);
}

std::optional<ArchiveReader> openArchive(std::string_view archive, const EntryVisitor& visit,
                                         CommandOutput& output) {
    auto path = toFileSystemPath(archive, output);
    if (!path) return std::nullopt;
    return report(archive, ArchiveReader::open(*path, visit), output);
}

std::optional<ArchiveReader> openArchive(std::string_view archive, int fd, CommandOutput& output) {
    return report(archive, ArchiveReader::open(UniqueFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0))), output);
}

void reportWalk(const ArchiveReader& reader, std::string_view archive, CommandOutput& output,
                bool dataTellsCut) {
    const Status s = reader.walkStatus();
    if (s || (dataTellsCut && reader.endsInCutEntry())) return;
    output.fail(resultFor(s.error()), std::string(archive) + ": " +
                                          std::string(describe(s.error())) + " at offset " +
                                          std::to_string(reader.walkErrorOffset()));
}

}  // namespace lha
