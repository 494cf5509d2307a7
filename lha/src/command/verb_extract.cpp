// "x [-c] ARCHIVE [DIR/] [NAME...]", "e" (without folders) and "t ARCHIVE [NAME...]".
#include <atomic>
#include <vector>

#include "archive/extractor.h"
#include "archive/name_match.h"
#include "command/archive_session.h"
#include "command/result_code.h"
#include "command/thread_count.h"
#include "command/verbs.h"
#include "common/ordered_jobs.h"

namespace lha {
namespace {

// Indices of the entries the names select, in archive order, each once; every name that
// selects nothing is reported. No names select every entry.
std::vector<std::size_t> selectAll(const std::vector<Entry>& entries,
                                   const std::vector<std::string>& names, CommandOutput& output) {
    std::vector<bool> chosen(entries.size(), names.empty());
    for (const std::string& name : names) {
        auto selection = selectEntries(entries, name);
        if (!selection) {
            output.fail(result::kNoMatch, name + ": " + std::string(describe(selection.error())));
            continue;
        }
        for (std::size_t i : selection->indices) chosen[i] = true;
    }
    std::vector<std::size_t> indices;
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
    const auto& entries = reader->entries();
    const auto indices = selectAll(entries, request.names, output);

    auto destination = toFileSystemPath(request.baseFolder);
    if (!destination) {
        output.fail(result::kNameEncoding,
                    request.baseFolder + ": folder name cannot be converted");
        return output.result();
    }
    ExtractOptions options;
    options.overwrite = request.hasSwitch("-c");
    options.keepFolders = keepFolders;
    auto extractor = Extractor::open(*destination, options);
    if (!extractor) {
        output.fail(result::kCannotWrite,
                    request.baseFolder + ": cannot open the destination folder");
        return output.result();
    }
    output.progressStart(indices.size(), totalBytes(entries, indices));
    const ByteProgress progress = [&](std::uint64_t n) { output.progressBytes(n); };
    const auto report = [&](const Entry& entry, const Result<ExtractOutcome>& outcome) {
        if (!outcome) {
            output.fail(resultFor(outcome.error()),
                        entry.path + ": " + std::string(describe(outcome.error())));
        } else if (*outcome == ExtractOutcome::SkippedExisting) {
            output.fail(result::kCannotWrite, entry.path + ": exists, not overwritten");
        } else if (*outcome == ExtractOutcome::Written) {
            output.line(entry.path + (entry.isDirectory ? "/" : "") + ": extracted");
        }
    };
    for (std::size_t i : indices) {
        const Entry& entry = entries[i];
        report(entry, extractor->extract(*reader, entry, progress));
        output.progressEntryDone();
    }
    if (auto s = extractor->finish(report); !s)
        output.fail(resultFor(s.error()),
                    "folder times and modes: " + std::string(describe(s.error())));
    reportWalk(*reader, request.archive, output);
    output.progressFinish();
    return output.result();
}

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

std::int16_t runTest(const Request& request, CommandOutput& output) {
    if (request.hasBaseFolder) {
        output.fail(result::kBadCommand, "t: takes no folder");
        return output.result();
    }
    if (threadCount(request) == 0) return badThreadCount(request, output);
    auto reader = openArchive(request.archive, output);
    if (!reader) return output.result();
    const auto& entries = reader->entries();
    const auto indices = selectAll(entries, request.names, output);
    output.progressStart(indices.size(), totalBytes(entries, indices));
    // Entries are checked on every thread; what is said about them, and the progress, comes
    // from this one, in archive order.
    std::atomic<std::uint64_t> checked{0};
    std::uint64_t reported = 0;
    auto reportBytes = [&] {
        const std::uint64_t now = checked.load(std::memory_order_relaxed);
        if (now > reported) output.progressBytes(now - reported);
        reported = now;
    };
    const unsigned threads =
        threadsForJobs(threadCount(request), totalBytes(entries, indices), indices.size());
    auto check = [&](std::size_t k) {
        DiscardSink sink;
        const ByteProgress counted = [&](std::uint64_t n) {
            checked.fetch_add(n, std::memory_order_relaxed);
            if (threads <= 1) reportBytes();  // on this thread: as it goes
        };
        return readEntryData(*reader, entries[indices[k]], sink, counted);
    };
    auto say = [&](std::size_t k, const Status& s) {
        const Entry& entry = entries[indices[k]];
        reportBytes();
        if (!s)
            output.fail(resultFor(s.error()), entry.path + ": " + std::string(describe(s.error())));
        else if (!entry.isDirectory && !entry.isSymlink)
            output.line(entry.path + ": OK");
        output.progressEntryDone();
        return true;
    };
    runInOrder<Status>(indices.size(), threads, 2 * std::size_t{threads}, check, say, reportBytes);
    reportWalk(*reader, request.archive, output);
    output.progressFinish();
    return output.result();
}

}  // namespace lha
