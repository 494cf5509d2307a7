// "x [-c] [-mb] ARCHIVE [DIR/] [NAME...]", "e" (without folders) and "t ARCHIVE [NAME...]".
#include <algorithm>
#include <atomic>
#include <vector>

#include "archive/extract_batch.h"
#include "archive/extractor.h"
#include "archive/folder_attributes.h"
#include "archive/name_match.h"
#include "command/archive_session.h"
#include "command/result_code.h"
#include "command/thread_count.h"
#include "command/verbs.h"
#include "common/ordered_jobs.h"

namespace lha {
namespace {

// Indices of the entries the names and "-#N" positions select, in archive order, each once;
// every name or position that selects nothing is reported. Neither selects every entry.
std::vector<std::size_t> selectAll(const std::vector<Entry>& entries, const Request& request,
                                   CommandOutput& output) {
    const auto positions = positionSwitches(request);
    std::vector<bool> chosen(entries.size(), request.names.empty() && positions.empty());
    for (const std::string& name : request.names) {
        auto selection = selectEntries(entries, name);
        if (!selection) {
            output.fail(result::kNoMatch, name + ": " + std::string(describe(selection.error())));
            continue;
        }
        for (std::size_t i : selection->indices) chosen[i] = true;
    }
    for (const std::string& position : positions) {
        auto index = entryAtPosition(entries.size(), position);
        if (!index) {
            output.fail(resultFor(index.error()),
                        position + ": " + std::string(describe(index.error())));
            continue;
        }
        chosen[*index] = true;
    }
    std::vector<std::size_t> indices;
    indices.reserve(static_cast<std::size_t>(std::count(chosen.begin(), chosen.end(), true)));
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (chosen[i]) indices.push_back(i);
    return indices;
}

std::uint64_t totalBytes(const std::vector<Entry>& entries,
                         const std::vector<std::size_t>& indices) {
    std::uint64_t total = 0;
    for (std::size_t i : indices) total += entries[i].originalSize;
    return total;
}

std::int16_t badThreadCount(const Request& request, CommandOutput& output) {
    output.fail(result::kBadCommand, request.verb + ": -j takes a number of threads from 1 to 256");
    return output.result();
}

std::int16_t extractVerb(const Request& request, CommandOutput& output, bool keepFolders) {
    if (threadCount(request) == 0) return badThreadCount(request, output);
    auto reader = openArchive(request.archive, output);
    if (!reader) return output.result();
    const auto indices = selectAll(reader->entries(), request, output);

    auto destination = toFileSystemPath(request.baseFolder, output);
    if (!destination) return output.result();
    ExtractOptions options;
    options.overwrite = request.hasSwitch("-c");
    options.keepFolders = keepFolders;
    options.keepMacBinary = request.hasSwitch("-mb");
    return extractSelected(*reader, request.archive, indices, *destination, request.baseFolder,
                           options, true, threadCount(request), output);
}

}  // namespace

std::int16_t extractSelected(const ArchiveReader& reader, std::string_view archive,
                             const std::vector<std::size_t>& indices,
                             const std::string& destination, std::string_view destinationShown,
                             const ExtractOptions& options, bool existingFails, unsigned threads,
                             CommandOutput& output) {
    const auto& entries = reader.entries();
    auto extractor = Extractor::open(destination, options);
    if (!extractor) {
        output.fail(result::kCannotWrite,
                    std::string(destinationShown) + ": cannot open the destination folder");
        return output.result();
    }
    output.progressStart(indices.size(), totalBytes(entries, indices));
    const auto report = [&](const Entry& entry, const Result<ExtractOutcome>& outcome) {
        // A stopped entry is no failure: its file is discarded, and the command says "cancelled".
        if (!outcome && outcome.error() == Error::Cancelled) return;
        if (!outcome) {
            output.fail(resultFor(outcome.error()),
                        entry.path + ": " + std::string(describe(outcome.error())));
        } else if (*outcome == ExtractOutcome::SkippedExisting) {
            if (existingFails)
                output.fail(result::kCannotWrite, entry.path + ": exists, not overwritten");
            else
                output.notice(entry.path + ": exists, kept");
        } else if (*outcome == ExtractOutcome::Written) {
            // Say where the stored name was not text, so the name written is no surprise.
            output.line(entry.path + (entry.isDirectory ? "/" : "") +
                        (entry.byteFallback
                             ? ": extracted (the stored name is not text: its bytes as %XX)"
                             : ": extracted"));
        }
    };
    const std::vector<bool> folderAttributes = folderAttributeFiles(entries);
    std::vector<const Entry*> targets;
    targets.reserve(indices.size());
    for (std::size_t i : indices) targets.push_back(folderAttributes[i] ? nullptr : &entries[i]);
    ExtractProgress steps;
    steps.cancelled = [&] { return output.cancelled(); };
    steps.bytesDone = [&](std::uint64_t n) { return output.progressBytes(n); };
    steps.entryStarts = [&](std::size_t k) { output.progressEntry(entries[indices[k]].path); };
    steps.outcome = [&](std::size_t k, const Result<ExtractOutcome>& outcome) {
        report(entries[indices[k]], outcome);
    };
    steps.callerEntry = [&](std::size_t k) {
        output.notice(entries[indices[k]].path +
                      ": attributes of the folder of that name, not extracted");
    };
    steps.entryEnds = [&](std::size_t) { output.progressEntryDone(); };
    extractEntries(*extractor, reader, targets, threads, steps);
    // What was made before a stop still gets its folder times and modes and its links.
    if (auto s = extractor->finish(report); !s)
        output.fail(resultFor(s.error()),
                    "folder times and modes: " + std::string(describe(s.error())));
    if (output.cancelled()) return output.stopCancelled();
    reportWalk(reader, archive, output, true);
    output.progressFinish();
    return output.result();
}

namespace {

// Checks data without writing anything.
class DiscardSink final : public OutputSink {
  public:
    Status write(std::span<const std::uint8_t>) override { return {}; }
};

}  // namespace

std::int16_t runExtract(const Request& request, CommandOutput& output) {
    return extractVerb(request, output, true);
}

std::int16_t runExtractFlat(const Request& request, CommandOutput& output) {
    return extractVerb(request, output, false);
}

std::int16_t runTest(const Request& given, CommandOutput& output) {
    // "t" writes nowhere, so an argument ending in '/' is a folder entry's name as the list
    // shows it ("doc/", or "./" for the destination itself), not a destination.
    Request request = given;
    if (request.hasBaseFolder) {
        request.names.insert(request.names.begin(), request.baseFolder + "/");
        request.hasBaseFolder = false;
    }
    if (threadCount(request) == 0) return badThreadCount(request, output);
    auto reader = openArchive(request.archive, output);
    if (!reader) return output.result();
    const auto indices = selectAll(reader->entries(), request, output);
    return testSelected(*reader, request.archive, indices, threadCount(request), output);
}

std::int16_t testSelected(const ArchiveReader& reader, std::string_view archive,
                          const std::vector<std::size_t>& indices, unsigned allowed,
                          CommandOutput& output) {
    const auto& entries = reader.entries();
    output.progressStart(indices.size(), totalBytes(entries, indices));
    // Entries are checked on every thread; what is said about them, and the progress, comes
    // from this one, in archive order. A stop reaches the other threads through `stop`: the
    // entries they are checking end at their next piece, and they start no more.
    std::atomic<std::uint64_t> checked{0};
    std::atomic<bool> stop{output.cancelled()};
    std::uint64_t reported = 0;
    auto reportBytes = [&] {
        const std::uint64_t now = checked.load(std::memory_order_relaxed);
        if (now > reported) output.progressBytes(now - reported);
        reported = now;
        if (output.cancelled()) stop.store(true, std::memory_order_relaxed);
    };
    // Consecutive entries are checked together, up to kBatchBytes of their data (a larger entry
    // alone): a tree of small files is shared among the threads as large entries are, and its
    // packed data is read ahead in pieces (PackedWindow) instead of entry by entry.
    constexpr std::uint64_t kBatchBytes = 1u << 20;
    std::vector<std::size_t> batchStarts;
    std::uint64_t batchBytes = kBatchBytes;
    for (std::size_t k = 0; k < indices.size(); ++k) {
        if (batchBytes >= kBatchBytes) {
            batchStarts.push_back(k);
            batchBytes = 0;
        }
        batchBytes += entries[indices[k]].originalSize;
    }
    const auto batchEnd = [&](std::size_t b) {
        return b + 1 < batchStarts.size() ? batchStarts[b + 1] : indices.size();
    };
    const unsigned threads =
        threadsForJobs(allowed, totalBytes(entries, indices), batchStarts.size());
    // On one thread each entry is said as soon as it is checked, and one window serves all.
    PackedWindow serialWindow;
    if (threads <= 1) {
        batchStarts.resize(indices.size());
        for (std::size_t k = 0; k < indices.size(); ++k) batchStarts[k] = k;
    }
    auto check = [&](std::size_t b) {
        std::vector<Status> statuses;
        statuses.reserve(batchEnd(b) - batchStarts[b]);
        PackedWindow batchWindow;
        PackedWindow& window = threads <= 1 ? serialWindow : batchWindow;
        for (std::size_t k = batchStarts[b]; k < batchEnd(b); ++k) {
            if (stop.load(std::memory_order_relaxed)) {
                statuses.emplace_back(Error::Cancelled);
                continue;
            }
            DiscardSink sink;
            const ByteProgress counted = [&](std::uint64_t n) {
                checked.fetch_add(n, std::memory_order_relaxed);
                if (threads <= 1) reportBytes();  // on this thread: as it goes
                return !stop.load(std::memory_order_relaxed);
            };
            statuses.push_back(
                readEntryData(reader, entries[indices[k]], sink, counted, false, &window));
        }
        return statuses;
    };
    auto say = [&](std::size_t b, const std::vector<Status>& statuses) {
        for (std::size_t k = batchStarts[b]; k < batchEnd(b); ++k) {
            const Entry& entry = entries[indices[k]];
            const Status& s = statuses[k - batchStarts[b]];
            reportBytes();
            // A request to stop: no later entry is said, and the command says "cancelled".
            if (output.cancelled() || (!s && s.error() == Error::Cancelled)) return false;
            if (!s)
                output.fail(resultFor(s.error()),
                            entry.path + ": " + std::string(describe(s.error())));
            else if (!entry.isDirectory && !entry.isSymlink)
                output.line(entry.path + ": OK");
            output.progressEntryDone();
        }
        return true;
    };
    runInOrder<std::vector<Status>>(batchStarts.size(), threads, 2 * std::size_t{threads}, check,
                                    say, reportBytes);
    if (output.cancelled()) return output.stopCancelled();
    reportWalk(reader, archive, output, true);
    output.progressFinish();
    return output.result();
}

}  // namespace lha
