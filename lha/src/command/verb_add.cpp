// "a": plans every entry first (walking folders, converting names), then rewrites the archive once.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "archive/add.h"
#include "archive/archive_lock.h"
#include "archive/archive_reader.h"
#include "archive/archive_writer.h"
#include "archive/atomic_file.h"
#include "archive/entry_batch.h"
#include "command/archive_session.h"
#include "command/result_code.h"
#include "command/thread_count.h"
#include "command/writing_verbs.h"
#include "lha/codepage.h"
#include "sfx/sfx_rewrite.h"

namespace lha {
namespace {

constexpr std::array<std::string_view, 5> kAddSwitches{"-lh5", "-lh6", "-lh7", "-best", "-j#"};

std::string stripTrailingSlash(std::string path) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

}  // namespace

std::span<const std::string_view> addSwitches() {
    return kAddSwitches;
}

std::int16_t runAdd(const Request& request, CommandOutput& output) {
    EncoderOptions options;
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
    // Locked first: the entry table read below is the one of the file this rewrite replaces.
    // Only a regular file is an archive to add to; anything else is never replaced.
    auto locked = lockArchive(archive, output);
    if (!locked) return output.result();
    const std::string& archiveFs = locked->path;
    const ArchiveLock& lock = locked->lock;
    AddPlan plan;
    plan.archiveExists = lock.exists();
    plan.archiveDev = lock.info().st_dev;
    plan.archiveIno = lock.info().st_ino;

    // The existing archive, unless it is new (or an empty file, which holds nothing to keep).
    std::optional<ArchiveReader> reader;
    if (plan.archiveExists && lock.info().st_size > 0 && !isEmptyArchive(lock.fd())) {
        auto opened = ArchiveReader::open(UniqueFd(::fcntl(lock.fd(), F_DUPFD_CLOEXEC, 0)));
        if (!opened)
            return output.fail(resultFor(opened.error(), Stage::Reading),
                               archive + ": cannot add to this file");
        if (!opened->walkStatus())
            return output.fail(result::kBrokenArchive,
                               archive + ": the archive is damaged; nothing added");
        reader.emplace(std::move(*opened));
    }

    std::optional<Failure> planned;
    for (const auto& input : inputs)
        if ((planned = planInput(plan, input))) break;
    for (const auto& line : plan.skipped) output.notice(line);
    for (const auto& line : plan.leftOut) output.fail(result::kNameEncoding, line);
    if (planned) return output.fail(resultFor(planned->error, Stage::Reading), planned->message);
    if (plan.items.empty()) return output.fail(result::kBadCommand, "a: nothing to add");

    std::uint64_t totalBytes = 0;
    for (const auto& item : plan.items)
        if (!item.isFolder && !item.isLink())
            totalBytes += static_cast<std::uint64_t>(item.info.st_size);
    output.progressStart(plan.items.size(), totalBytes);

    auto out = AtomicFile::create(archiveFs);
    if (!out)
        return failWriting(out.error(), archive + ": " + std::string(whyNotWritten(out.error())));

    const bool selfExtractor = reader && isOurSelfExtractor(*reader);
    if (auto s = beginRewrite(*out, selfExtractor); !s)
        return failWriting(s.error(), archive + ": write failed");
    if (reader) {
        std::vector<bool> keep;
        for (const auto& e : reader->entries()) {
            // Only the exact name: the stored bytes may be a fallback that a look-alike of the
            // name ("caf_.txt" for "café.txt", "～" for "〜") shares.
            keep.push_back(plan.storedPaths.count(stripTrailingSlash(e.path)) == 0);
        }
        // The kept entries are no part of the figures, but a long copy still reports (and
        // may be stopped) now and then.
        const ByteProgress progress = [&](std::uint64_t) { return output.progressBytes(0); };
        Status copied =
            copyKeptEntries(*out, reader->fd(), *reader, keep, !selfExtractor, progress);
        if (output.cancelled()) return output.stopCancelled();
        if (!copied) return failWriting(copied.error(), archive + ": write failed");
    }

    std::vector<EntryToWrite> batch;
    batch.reserve(plan.items.size());
    for (const auto& item : plan.items) {
        // A link, like a folder, is a header without data.
        const bool noData = item.isFolder || item.isLink();
        batch.push_back({headerFor(item), item.fsPath, noData,
                         noData ? 0 : static_cast<std::uint64_t>(item.info.st_size)});
    }
    BatchProgress progress;
    progress.entryDone = [&](std::size_t index, const WrittenEntry& written) {
        const AddItem& item = plan.items[index];
        if (item.isFolder) {
            output.line(item.storedPath + "/");
        } else if (item.isLink()) {
            output.line(item.storedPath + " -> " + item.linkTarget + " (symbolic link)");
        } else {
            const std::uint64_t size = batch[index].size;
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
    // `out`): the archive stays as it was.
    progress.bytesDone = [&](std::uint64_t bytes) { return output.progressBytes(bytes); };
    const auto failed = writeEntries(*out, batch, options, threads, progress);
    if (output.cancelled()) return output.stopCancelled();
    if (failed) {
        const AddItem& item = plan.items[failed->index];
        if (item.isFolder) return failWriting(failed->error, item.storedPath + ": write failed");
        if (failed->reading)
            return output.fail(result::kCannotOpen, item.storedPath + ": cannot read");
        return failWriting(failed->error, item.storedPath + ": cannot be added");
    }
    if (output.cancelled()) return output.stopCancelled();
    if (auto s = endRewrite(*out, selfExtractor); !s)
        return failWriting(s.error(), archive + ": write failed");
    if (!lock.unchanged())
        return output.fail(result::kArchiveBusy,
                           archive + ": " + std::string(describe(Error::Busy)));
    // A new archive must still be new: another writer may have made one meanwhile.
    if (auto s = out->commit(plan.archiveExists); !s)
        return failWriting(s.error(), s.error() == Error::Busy
                                          ? archive + ": " + std::string(describe(Error::Busy))
                                          : archive + ": cannot replace the archive");
    output.progressFinish();
    return output.result();
}

}  // namespace lha
