// How many threads a command uses: "-jN" sets it, otherwise every core this process may run on.
#pragma once

#include "command/request.h"

namespace lha {

// The cores this process may use: its CPU affinity, lowered to the cgroup's CPU quota where one
// is set (cgroup v2 cpu.max), at least 1.
unsigned usableCores();

// The number a request's "-jN" switch names (N from 1 to 256), else usableCores(). 0 when the
// switch is there but malformed ("-j", "-j0", "-jx").
unsigned threadCount(const Request& request);

}  // namespace lha
