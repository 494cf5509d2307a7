// "a": plans every entry first (walking folders, converting names), then rewrites the archive once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "archive/add.h"
#include "archive/archive_rewrite.h"
#include "archive/entry_batch.h"
#include "command/archive_session.h"
#include "command/result_code.h"
#include "command/thread_count.h"
#include "command/writing_verbs.h"
#include "lha/codepage.h"

namespace lha {
namespace {

constexpr std::array<std::string_view, 5> kAddSwitches{"-lh5", "-lh6", "-lh7", "-best", "-j#"};
constexpr RewriteWords kAddWords{"cannot add to this file", "; nothing added",
                                 "cannot replace the archive"};

// Brings folder and file names to one form for comparison: "doc/" and "doc//" both become "doc",
// and a path of slashes alone becomes empty.
std::string stripTrailingSlash(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

// The span views an array with static lifetime, so it stays valid after the call.
std::span<const std::string_view> addSwitches() {
    return kAddSwitches;
}

std::int16_t runAdd(const Request& request, CommandOutput& output) {
    EncoderOptions options;
    // The tests run in order and the last match wins: -lh5 beats -lh7, which beats -lh6. With none
    // of them the default method of EncoderOptions stands.
    if (request.hasSwitch("-lh6")) options.method = Method::Lh6;
    if (request.hasSwitch("-lh7")) options.method = Method::Lh7;
    if (request.hasSwitch("-lh5")) options.method = Method::Lh5;
    if (request.hasSwitch("-best")) options.level = 9;
    const unsigned threads = threadCount(request);
    if (threads == 0) {
        output.fail(result::kBadCommand, "a: -j takes a number of threads from 1 to 256");
        return output.result();
    }
    // "a" takes plain file paths: a trailing '/' names a folder to add, not a base folder.
    std::vector<std::string> inputs;
    // Inputs start at the second argument. The size test keeps begin() + 1 from stepping past the
    // end of an empty list.
    if (request.arguments.size() > 1)
        inputs.assign(request.arguments.begin() + 1, request.arguments.end());
    return addToArchive(request.archive, inputs, options, output, threads);
}

std::int16_t addToArchive(const std::string& archive, const std::vector<std::string>& inputs,
                          const EncoderOptions& options, CommandOutput& output, unsigned threads) {
    if (threads == 0) threads = usableCores();
    auto failWriting = [&](Error error, const std::string& message) {
        return output.fail(resultFor(error, Stage::Writing), message);
    };
    if (inputs.empty()) return output.fail(result::kBadCommand, "a: no file named");
    // Only a regular file is an archive to add to; anything else is never replaced.
    auto begun =
        beginArchiveRewrite(archive, ArchiveRewrite::Need::ArchiveOrNone, kAddWords, output);
    if (!begun) return output.result();
    ArchiveRewrite& rewrite = *begun;
    auto failed = [&](const RewriteFailure& f) {
        return reportRewrite(f, archive, archive, kAddWords, output);
    };
    AddPlan plan;
    plan.archiveExists = rewrite.archiveExists();
    plan.archiveDev = rewrite.archiveInfo().st_dev;
    plan.archiveIno = rewrite.archiveInfo().st_ino;

    std::optional<Failure> planned;
    for (const auto& input : inputs)
        if ((planned = planInput(plan, input))) break;
    for (const auto& line : plan.skipped) output.notice(line);
    for (const auto& line : plan.leftOut) output.fail(result::kNameEncoding, line);
    if (planned) return output.fail(resultFor(planned->error, Stage::Reading), planned->message);
    if (plan.items.empty()) return output.fail(result::kBadCommand, "a: nothing to add");

    std::uint64_t totalBytes = 0;
    for (const auto& item : plan.items)
        if (!item.isFolder && !item.isLink()) totalBytes += item.size;
    output.progressStart(plan.items.size(), totalBytes);

    if (auto f = rewrite.start()) return failed(*f);
    // An entry of the same path as one added is replaced, in this archive or in one that another
    // writer creates meanwhile. Only the exact name: the stored bytes
    // may be a fallback that a look-alike of the name ("caf_.txt" for "café.txt", "～" for "〜")
    // shares.
    const KeepEntry keepEntry = [&](const Entry& e) {
        return !plan.stores(stripTrailingSlash(e.path));
    };
    if (const ArchiveReader* reader = rewrite.reader()) {
        std::vector<bool> keep;
        for (const auto& e : reader->entries()) keep.push_back(keepEntry(e));
        // The kept entries are no part of the figures, but a long copy still reports (and
        // may be stopped) now and then.
        const ByteProgress progress = [&](std::uint64_t) { return output.progressBytes(0); };
        const auto copied = rewrite.copyKept(keep, progress);
        if (output.cancelled()) return output.stopCancelled();
        if (copied) return failed(*copied);
    }

    BatchProgress progress;
    progress.entryDone = [&](std::size_t index, const WrittenEntry& written) {
        const AddItem& item = plan.items[index];
        if (item.isFolder) {
            output.line(item.storedPath + "/");
        } else if (item.isLink()) {
            output.line(item.storedPath + " -> " + item.linkTarget() + " (symbolic link)");
        } else {
            const std::uint64_t size = item.size;
            auto ratio = size == 0
                             ? 100u
                             : static_cast<unsigned>((written.packedSize * 1000 + size / 2) / size);
            output.line(item.storedPath + " " + std::string(methodId(written.method)) + " " +
                        std::to_string(ratio / 10) + "." + std::to_string(ratio % 10) + "%");
        }
        output.progressEntryDone();
        return !output.cancelled();
    };
    // A request to stop abandons the rewrite between entries (the uncommitted file goes with
    // `rewrite`): the archive stays as it was.
    progress.bytesDone = [&](std::uint64_t bytes) { return output.progressBytes(bytes); };
    const auto failedEntry = writeEntries(
        rewrite.out(), plan.items.size(),
        [&](std::size_t i) { return entryToWrite(plan.items[i]); }, options, threads, progress);
    if (output.cancelled()) return output.stopCancelled();
    if (failedEntry) {
        const AddItem& item = plan.items[failedEntry->index];
        if (item.isFolder)
            return failWriting(failedEntry->error, item.storedPath + ": write failed");
        if (failedEntry->reading)
            return output.fail(result::kCannotOpen, item.storedPath + ": cannot read");
        return failWriting(failedEntry->error, item.storedPath + ": cannot be added");
    }
    if (output.cancelled()) return output.stopCancelled();
    if (auto f = rewrite.commit(keepEntry)) return failed(*f);
    output.progressFinish();
    return output.result();
}

}  // namespace lha
