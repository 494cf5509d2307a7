// How many threads a command uses: "-jN" sets it, otherwise every core this process may run on.
#pragma once

#include <cstddef>
#include <cstdint>

#include "command/request.h"

namespace lha {

// The cores this process may use: its CPU affinity, lowered to the cgroup's CPU quota where one
// is set (cgroup v2 cpu.max), at least 1.
unsigned usableCores();

// The number a request's "-jN" switch names (N from 1 to 256), else usableCores(). 0 when the
// switch is there but malformed ("-j", "-j0", "-jx").
unsigned threadCount(const Request& request);

// `threads`, or 1 when the jobs average under 64 KiB: handing out thousands of small jobs costs
// more than doing them (a tree of small files). "a" hands small files out in groups instead.
unsigned threadsForJobs(unsigned threads, std::uint64_t bytes, std::size_t jobs);

}  // namespace lha
