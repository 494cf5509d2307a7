// Failure bookkeeping and throttled progress reports.
#include "command/command_output.h"

#include "command/progress_state.h"

namespace lha {

void CommandOutput::fail(std::int16_t code, std::string_view message) {
    line(message);
    if (result_ == result::kOk) result_ = code;
}

void CommandOutput::progressStart(std::uint64_t entriesTotal, std::uint64_t bytesTotal) {
    progress_ = Progress{0, entriesTotal, 0, bytesTotal};
    bytesAtLastReport_ = 0;
    entriesAtLastReport_ = 0;
    report(true);
}

void CommandOutput::progressBytes(std::uint64_t bytes) {
    progress_.bytesDone += bytes;
    report(false);
}

void CommandOutput::progressEntryDone() {
    ++progress_.entriesDone;
    report(false);
}

void CommandOutput::progressFinish() {
    report(true);
}

void CommandOutput::report(bool force) {
    // About every 4 MiB of output, or every 256 entries, is often enough for an hourglass.
    constexpr std::uint64_t kBytesBetweenReports = 4u << 20;
    constexpr std::uint64_t kEntriesBetweenReports = 256;
    const bool due = force || progress_.bytesDone - bytesAtLastReport_ >= kBytesBetweenReports ||
                     progress_.entriesDone - entriesAtLastReport_ >= kEntriesBetweenReports;
    if (!due) return;
    bytesAtLastReport_ = progress_.bytesDone;
    entriesAtLastReport_ = progress_.entriesDone;
    reportProgress(progress_);
}

}  // namespace lha
