// The process-wide cursor mode and progress callback set through unlha.h.
#pragma once

#include "lha/unlha.h"

namespace lha {

// Calls the callback when cursor mode is 1 and a callback is set. Returns the callback's
// answer: false asks the command to stop. Without a callback, and when the callback throws
// (nothing may leave UnLha), the answer is true.
bool reportProgress(const Progress& progress) noexcept;

}  // namespace lha
