// "s": the folder argument is where the program goes; "-jw2" is the only kind of program.
#include <array>
#include <string>

#include "archive/archive_rewrite.h"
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
constexpr RewriteWords kSfxWords{{}, {}, "cannot be written"};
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

    const std::string target = selfExtractorPath(*archiveFs, *folderFs);
    // The name is ours, not the user's: a link found there is replaced, never written through.
    auto rewrite = ArchiveRewrite::intoNewFile(std::move(*archiveFs), target, 0777);
    auto failed = [&](const RewriteFailure& f) {
        return reportRewrite(f, request.archive, target, kSfxWords, output);
    };
    if (auto f = rewrite.begin()) return failed(*f);
    if (auto f = rewrite.start()) return failed(*f);
    // Progress: the archive's entries and bytes. A request to stop abandons the new file (the
    // uncommitted file goes with `rewrite`): an existing program of that name stays as it was.
    const ArchiveReader& reader = *rewrite.reader();
    output.progressStart(reader.entries().size(), reader.entriesEnd() - reader.firstHeaderOffset());
    const ByteProgress progress = [&](std::uint64_t n) { return output.progressBytes(n); };
    Status written = writeSelfExtractor(rewrite.out(), reader, stub, progress);
    if (output.cancelled()) return output.stopCancelled();
    if (!written) return failed({RewriteStep::Write, written.error()});
    if (auto f = rewrite.commit()) return failed(*f);
    output.line(cp932PathFromSystem(target, true).path);
    output.progressFinish();
    return output.result();
}

}  // namespace lha
