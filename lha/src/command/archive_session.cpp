// Opening the archive named by a command.
#include "command/archive_session.h"

#include "command/result_code.h"
#include "lha/codepage.h"

namespace lha {

std::optional<std::string> toFileSystemPath(std::string_view cp932) {
    return cp932ToUtf8(cp932);
}

std::optional<ArchiveReader> openArchive(std::string_view archive, CommandOutput& output) {
    auto path = toFileSystemPath(archive);
    if (!path) {
        output.fail(result::kNameEncoding,
                    std::string(archive) + ": archive name cannot be converted");
        return std::nullopt;
    }
    auto reader = ArchiveReader::open(*path);
    if (!reader) {
        const Error e = reader.error();
        const std::string why = e == Error::Io ? "cannot open archive" : std::string(describe(e));
        output.fail(resultFor(e, Stage::Reading), std::string(archive) + ": " + why);
        return std::nullopt;
    }
    return std::move(reader).value();
}

void reportWalk(const ArchiveReader& reader, std::string_view archive, CommandOutput& output) {
    const Status s = reader.walkStatus();
    if (s) return;
    output.fail(resultFor(s.error()), std::string(archive) + ": " +
                                          std::string(describe(s.error())) + " at offset " +
                                          std::to_string(reader.walkErrorOffset()));
}

}  // namespace lha
