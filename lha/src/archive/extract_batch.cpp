// The threaded extraction's schedule: see extract_batch.h.
#include "archive/extract_batch.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>

#include "common/ordered_jobs.h"

namespace lha {
namespace {

constexpr std::size_t kRunsAheadPerThread = 32;

}  // namespace

void extractEntries(Extractor& extractor, const ArchiveReader& reader,
                    const std::vector<const Entry*>& targets, unsigned allowed,
                    const ExtractProgress& progress) {
    // An entry in archive order, on this thread.
    const ByteProgress bytes = [&](std::uint64_t n) { return progress.bytesDone(n); };
    const auto extractHere = [&](std::size_t k) {
        if (!targets[k])
            progress.callerEntry(k);
        else
            progress.outcome(k, extractor.extract(reader, *targets[k], bytes));
    };

    // One thread needs no plan (a pass over every path).
    const ExtractPlan plan = allowed > 1 ? extractor.plan(targets) : ExtractPlan{};
    const unsigned threads =
        allowed > 1 && plan.parallel
            ? static_cast<unsigned>(std::clamp<std::size_t>(plan.runs(), 1, allowed))
            : 1;
    // Threads that no run needs write the large files beside their decoding.
    extractor.useSecondThread(allowed >= 2 * threads);
    if (threads <= 1) {
        for (std::size_t k = 0; k < targets.size(); ++k) {
            if (progress.cancelled()) break;
            progress.entryStarts(k);
            extractHere(k);
            progress.entryEnds(k);
        }
        return;
    }
    // Runs of files are written on every thread. A stop reaches the other threads through
    // `stop`: what they had finished is still reported, what they were writing is discarded,
    // and they start nothing more.
    std::atomic<bool> stop{false};
    std::atomic<std::uint64_t> written{0};
    std::uint64_t reported = 0;
    const auto reportBytes = [&] {
        const std::uint64_t now = written.load(std::memory_order_relaxed);
        if (now > reported) progress.bytesDone(now - reported);
        reported = now;
        if (progress.cancelled()) stop.store(true, std::memory_order_relaxed);
    };
    const ByteProgress counted = [&](std::uint64_t n) {
        written.fetch_add(n, std::memory_order_relaxed);
        return !stop.load(std::memory_order_relaxed);
    };
    // The folders walked are kept from run to run (one cache per run in hand): consecutive
    // runs share most of their path, which a fresh cache would create and open again.
    std::mutex cachesMutex;
    std::vector<ExtractThread> caches;
    using Outcomes = std::vector<std::optional<Result<ExtractOutcome>>>;
    const auto produce = [&](std::size_t run) {
        const std::size_t begin = plan.runStarts[run], end = plan.runEnd(run, targets.size());
        Outcomes outcomes(end - begin);
        ExtractThread state = extractor.threadState();
        {
            const std::lock_guard lock(cachesMutex);
            if (!caches.empty()) {
                state = std::move(caches.back());
                caches.pop_back();
            }
        }
        // The packed data of the run's files is read ahead up to their end, not into the next
        // run's, which another thread may take.
        std::uint64_t dataEnd = 0;
        for (std::size_t k = begin; k < end; ++k)
            if (!plan.onCallingThread[k])
                dataEnd = std::max(dataEnd, targets[k]->dataOffset + targets[k]->packedSize);
        state.packed.readUpTo(dataEnd);
        for (std::size_t k = begin; k < end; ++k) {
            if (plan.onCallingThread[k]) continue;
            if (stop.load(std::memory_order_relaxed)) break;
            outcomes[k - begin] = extractor.extractFile(state, reader, *targets[k], counted);
        }
        const std::lock_guard lock(cachesMutex);
        caches.push_back(std::move(state));
        return outcomes;
    };
    const auto consume = [&](std::size_t run, Outcomes& outcomes) {
        const std::size_t begin = plan.runStarts[run];
        for (std::size_t k = begin; k < begin + outcomes.size(); ++k) {
            reportBytes();
            if (progress.cancelled()) {
                if (outcomes[k - begin]) progress.outcome(k, *outcomes[k - begin]);
                continue;
            }
            progress.entryStarts(k);
            if (plan.onCallingThread[k])
                extractHere(k);
            else
                progress.outcome(k, *outcomes[k - begin]);
            progress.entryEnds(k);
        }
        reportBytes();
        return true;  // after a stop, on to report what the other threads finished
    };
    // One thread makes the runs' folders ahead of them, in order: threads that make folders
    // under one parent at once wait for each other on its lock, and each run's first file
    // found that lock taken by the other threads starting their runs at the same moment.
    std::thread maker;
    struct Joined {  // however this function ends
        std::thread& thread;
        std::atomic<bool>& stop;
        ~Joined() {
            stop.store(true, std::memory_order_relaxed);
            if (thread.joinable()) thread.join();
        }
    } joined{maker, stop};
    try {
        // (With no more runs than threads, every run starts at once: nothing to be ahead of.)
        if (plan.runs() > threads)
            maker = std::thread([&] {
                ExtractThread state = extractor.threadState();
                for (std::size_t run = 0; run < plan.runs(); ++run) {
                    if (stop.load(std::memory_order_relaxed)) break;
                    for (std::size_t k = plan.runStarts[run]; k < plan.runEnd(run, targets.size());
                         ++k) {
                        if (plan.onCallingThread[k]) continue;
                        extractor.makeFolderOf(state, *targets[k]);
                        break;
                    }
                }
            });
    } catch (const std::system_error&) {
        // Each run makes its own folders.
    }
    // A finished run waits to be reported with a few bytes per entry, so many may: the threads
    // then go on past a run that is slow to finish (a large file) or to report (the entries
    // kept for this thread), instead of waiting for it (the mixed tree of /usr/share/doc and
    // /usr/include on 8 threads: 0.38 s with 32 runs per thread, 0.56 s with 2).
    runInOrder<Outcomes>(plan.runs(), threads, kRunsAheadPerThread * std::size_t{threads}, produce,
                         consume, reportBytes, std::chrono::milliseconds(20));
}

}  // namespace lha
