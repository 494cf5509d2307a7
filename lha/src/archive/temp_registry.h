// The temporary files of this process that exist right now, kept where a signal handler can
// reach them: a process ended by a signal (a second Ctrl+C) removes them on its way out instead
// of leaving them for the next writer of their folder to clean up.
#pragma once

#include <string_view>

namespace lha {

// Records that `name` in the folder `folderFd` is (or is about to be) our temporary file; the
// folder descriptor must stay open until forgetTemp(). Returns the slot to forget, or -1 when
// every slot is taken (the file is then only cleaned up by the next writer).
int rememberTemp(int folderFd, std::string_view name) noexcept;
void forgetTemp(int slot) noexcept;

// Removes every remembered file. Async-signal-safe: only atomics and unlinkat().
void removeRememberedTemps() noexcept;

}  // namespace lha
