// "s": the folder argument is where the program goes; "-jw2" is the only kind of program.
#include <array>
#include <string>

#include "archive/atomic_file.h"
#include "command/archive_session.h"
#include "command/result_code.h"
#include "command/writing_verbs.h"
#include "lha/codepage.h"
#include "lha/system_path.h"
#include "sfx/sfx_maker.h"
#include "sfx/sfx_stub_image.h"

namespace lha {
namespace {
constexpr std::array<std::string_view, 1> kSfxSwitches{"-jw2"};
}  // namespace

std::span<const std::string_view> selfExtractorSwitches() {
    return kSfxSwitches;
}

std::int16_t runSelfExtractor(const Request& request, CommandOutput& output) {
    if (!request.names.empty())
        return output.fail(result::kBadCommand, "s: takes an archive and a folder only");
    auto stub = sfxStubImage();
    if (stub.empty())
        return output.fail(result::kInternal, "s: no self-extractor stub in this program");
    auto archiveFs = toFileSystemPath(request.archive, output);
    if (!archiveFs) return output.result();
    auto folderFs = toFileSystemPath(request.baseFolder, output);
    if (!folderFs) return output.result();

    auto reader = openArchive(request.archive, output);
    if (!reader) return output.result();
    if (!reader->walkStatus())
        return output.fail(result::kBrokenArchive, request.archive + ": the archive is damaged");

    const std::string target = selfExtractorPath(*archiveFs, *folderFs);
    // The name is ours, not the user's: a link found there is replaced, never written through.
    auto out = AtomicFile::create(target, 0777, AtomicFile::Link::Replace);
    if (!out)
        return output.fail(resultFor(out.error()),
                           target + ": " + std::string(whyNotWritten(out.error())));
    // Progress: the archive's entries and bytes. A request to stop abandons the new file (the
    // uncommitted file goes with `out`): an existing program of that name stays as it was.
    output.progressStart(reader->entries().size(),
                         reader->entriesEnd() - reader->firstHeaderOffset());
    const ByteProgress progress = [&](std::uint64_t n) { return output.progressBytes(n); };
    Status written = writeSelfExtractor(*out, *reader, stub, progress);
    if (output.cancelled()) return output.stopCancelled();
    if (!written) return output.fail(resultFor(written.error()), target + ": write failed");
    if (auto s = out->commit(); !s)
        return output.fail(resultFor(s.error()), target + ": cannot be written");
    output.line(cp932PathFromSystem(target, true).path);
    output.progressFinish();
    return output.result();
}

}  // namespace lha
