// The process-wide cursor mode and progress callback set through unlha.h.
#pragma once

#include "lha/unlha.h"

namespace lha {

// Calls the callback when cursor mode is 1 and a callback is set. Exceptions from the
// callback are swallowed: nothing may leave UnLha.
void reportProgress(const Progress& progress) noexcept;

}  // namespace lha
