// Affinity and the cgroup quota: a container limited to two cores of sixty-four gets two
// threads, not sixty-four that the scheduler then takes turns with.
#include "command/thread_count.h"

#include <sched.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>

namespace lha {
namespace {

constexpr unsigned kMaxThreads = 256;

// ceil(quota / period) of /sys/fs/cgroup/cpu.max ("max 100000" when unlimited), or 0.
unsigned cgroupQuota() {
    std::ifstream in("/proc/self/cgroup");
    std::string line, group;
    while (std::getline(in, line))
        if (line.starts_with("0::")) group = line.substr(3);
    // The quota of this process's own group, else of the root of the mounted hierarchy.
    for (const std::string& path :
         {"/sys/fs/cgroup" + group + "/cpu.max", std::string("/sys/fs/cgroup/cpu.max")}) {
        std::ifstream max(path);
        std::string quota;
        unsigned long long period = 0;
        if (!(max >> quota >> period)) continue;
        if (quota == "max" || period == 0) return 0;
        unsigned long long q = 0;
        auto [end, ec] = std::from_chars(quota.data(), quota.data() + quota.size(), q);
        if (ec != std::errc{} || q == 0) return 0;
        return static_cast<unsigned>(
            std::min<unsigned long long>((q + period - 1) / period, kMaxThreads));
    }
    return 0;
}

}  // namespace

unsigned usableCores() {
    static const unsigned cores = [] {
        unsigned n = 1;
        cpu_set_t set;
        CPU_ZERO(&set);
        if (::sched_getaffinity(0, sizeof set, &set) == 0)
            n = static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
        if (unsigned quota = cgroupQuota(); quota != 0) n = std::min(n, quota);
        return std::clamp(n, 1u, kMaxThreads);
    }();
    return cores;
}

unsigned threadCount(const Request& request) {
    for (const auto& s : request.switches) {
        if (!s.starts_with("-j") || s.starts_with("-jw")) continue;
        unsigned n = 0;
        auto [end, ec] = std::from_chars(s.data() + 2, s.data() + s.size(), n);
        if (ec != std::errc{} || end != s.data() + s.size() || n == 0 || n > kMaxThreads) return 0;
        return n;
    }
    return usableCores();
}

unsigned threadsForJobs(unsigned threads, std::uint64_t bytes, std::size_t jobs) {
    if (jobs == 0 || bytes / jobs < (std::uint64_t{64} << 10)) return 1;
    return threads;
}

}  // namespace lha
