// Failure bookkeeping and throttled progress reports.
#include "command/command_output.h"

#include "command/progress_state.h"

namespace lha {

void CommandOutput::fail(std::int16_t code, std::string_view message) {
    line(message);
    if (result_ == result::kOk) result_ = code;
}

void CommandOutput::progressStart(std::uint64_t entriesTotal, std::uint64_t bytesTotal) {
    progress_ = Progress{0, entriesTotal, 0, bytesTotal, {}};
    entryName_.clear();
    bytesAtLastReport_ = 0;
    entriesAtLastReport_ = 0;
    report(true);
}

void CommandOutput::progressEntry(std::string_view name) {
    entryName_.assign(name);
}

bool CommandOutput::progressBytes(std::uint64_t bytes) {
    progress_.bytesDone += bytes;
    report(false);
    return !cancelled_;
}

void CommandOutput::progressEntryDone() {
    ++progress_.entriesDone;
    report(false);
}

void CommandOutput::progressFinish() {
    report(true);
}

std::int16_t CommandOutput::stopCancelled() {
    line("cancelled");
    result_ = result::kCancelled;
    return result_;
}

void CommandOutput::report(bool force) {
    // About every 4 MiB of output, every 256 entries or every 50 ms: often enough for a window
    // to repaint and for Cancel to act soon, seldom enough to cost nothing.
    constexpr std::uint64_t kBytesBetweenReports = 4u << 20;
    constexpr std::uint64_t kEntriesBetweenReports = 256;
    constexpr auto kTimeBetweenReports = std::chrono::milliseconds(50);
    const auto now = std::chrono::steady_clock::now();
    const bool due = force || progress_.bytesDone - bytesAtLastReport_ >= kBytesBetweenReports ||
                     progress_.entriesDone - entriesAtLastReport_ >= kEntriesBetweenReports ||
                     now - lastReport_ >= kTimeBetweenReports;
    if (!due) return;
    bytesAtLastReport_ = progress_.bytesDone;
    entriesAtLastReport_ = progress_.entriesDone;
    lastReport_ = now;
    progress_.entryName = entryName_;
    if (!reportProgress(progress_)) cancelled_ = true;
}

}  // namespace lha
