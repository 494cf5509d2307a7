// One long operation as the user sees it: all its archiver calls under one progress panel, the
// archiver's figures for the call in hand added to those of the calls before it, and the user's
// request to cancel, which the archiver hears through its progress handler.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "app/platform_port.h"
#include "app/window_port.h"

namespace mokuren {

class OperationRun {
  public:
    // Begins the operation in the window (entries and bytes of all of it; 0 bytes: not known)
    // and becomes the platform's progress handler until it ends with this object.
    OperationRun(WindowPort& window, PlatformPort& platform, std::uint64_t entriesTotal,
                 std::uint64_t bytesTotal, bool cancellable = true);
    ~OperationRun();
    OperationRun(const OperationRun&) = delete;
    OperationRun& operator=(const OperationRun&) = delete;

    // Before one archiver call for `entries` entries of `bytes` bytes (`name`: the entry, or ""
    // for several): false when the user has cancelled, and then the call is not to be made.
    bool beginStep(std::string_view name, std::uint64_t entries, std::uint64_t bytes);
    // After the call: its entries and bytes count as done.
    void endStep();
    // The user asked to cancel: a call that failed now was stopped, it is no error to report.
    bool cancelled() const { return cancelled_; }

  private:
    bool report(const ArchiverProgress& step);

    WindowPort& window_;
    PlatformPort& platform_;
    std::uint64_t entriesTotal_;
    std::uint64_t bytesTotal_;
    std::uint64_t entriesDone_ = 0;
    std::uint64_t bytesDone_ = 0;
    std::string stepName_;
    std::uint64_t stepEntries_ = 0;
    std::uint64_t stepBytes_ = 0;
    bool cancelled_ = false;
};

}  // namespace mokuren
