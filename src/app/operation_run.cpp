// The whole operation's figures from the steps done and the archiver's report on the step in
// hand.
#include "app/operation_run.h"

#include <algorithm>

#include "app/form1.h"

namespace mokuren {

std::uint64_t Form1::entryBytes(int index) const {
    const CatalogueEntry* entry = Entries.at(index);
    return entry ? entry->originalSize : 0;
}

std::pair<std::uint64_t, std::uint64_t> Form1::entryTotals(bool selectedOnly) const {
    std::uint64_t entries = 0, bytes = 0;
    for (int i = 0; i <= window_.listCount() - 2; ++i) {
        if (selectedOnly && !window_.listSelected(i)) continue;
        ++entries;
        bytes += entryBytes(i);
    }
    return {entries, bytes};
}

OperationRun::OperationRun(WindowPort& window, PlatformPort& platform, std::uint64_t entriesTotal,
                           std::uint64_t bytesTotal, bool cancellable)
    : window_(window), platform_(platform), entriesTotal_(entriesTotal), bytesTotal_(bytesTotal) {
    window_.beginOperation(entriesTotal, bytesTotal, cancellable);
    platform_.setArchiverProgress([this](const ArchiverProgress& p) { return report(p); });
}

OperationRun::~OperationRun() {
    platform_.setArchiverProgress({});
    window_.endOperation();
}

bool OperationRun::beginStep(std::string_view name, std::uint64_t entries, std::uint64_t bytes) {
    stepName_.assign(name);
    stepEntries_ = entries;
    stepBytes_ = bytes;
    return report({}) && !cancelled_;
}

void OperationRun::endStep() {
    entriesDone_ += stepEntries_;
    bytesDone_ += stepBytes_;
    stepEntries_ = 0;
    stepBytes_ = 0;
    report({});
}

bool OperationRun::report(const ArchiverProgress& step) {
    OperationProgress whole;
    if (entriesTotal_ == 0) {
        // Nothing known beforehand (a listing): the archiver's own count is the operation's.
        whole.entriesTotal = step.entriesTotal;
        whole.entriesDone = step.entriesDone;
    } else {
        whole.entriesTotal = entriesTotal_;
        whole.entriesDone = entriesDone_ + std::min(step.entriesDone, stepEntries_);
    }
    whole.bytesTotal = bytesTotal_;
    // The call's share of its own bytes (for "d" those are the archive's, not the entry's)
    // stands for the same share of the step's bytes.
    if (step.bytesTotal > 0 && stepBytes_ > 0) {
        const double share = std::min(
            1.0, static_cast<double>(step.bytesDone) / static_cast<double>(step.bytesTotal));
        whole.bytesDone =
            bytesDone_ + static_cast<std::uint64_t>(share * static_cast<double>(stepBytes_));
    } else {
        whole.bytesDone = bytesDone_;
    }
    whole.entryName = step.entryName.empty() ? stepName_ : step.entryName;
    whole.waiting = step.waiting;
    if (!window_.updateOperation(whole)) cancelled_ = true;
    return !cancelled_;
}

}  // namespace mokuren
