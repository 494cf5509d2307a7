// runInOrder: jobs on several threads, their results taken in order on the calling thread, with
// no more than `ahead` of them started beyond the last one taken, and a stop that starts nothing
// more.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "common/ordered_jobs.h"

namespace lha {
namespace {

TEST(OrderedJobs, ResultsComeInOrderOnTheCallingThreadWithBoundedLookahead) {
    constexpr std::size_t kJobs = 200;
    for (const unsigned threads : {1u, 3u, 8u}) {
        for (const std::size_t ahead : {std::size_t{1}, std::size_t{4}, std::size_t{16}}) {
            SCOPED_TRACE(std::to_string(threads) + " threads, " + std::to_string(ahead) + " ahead");
            const auto caller = std::this_thread::get_id();
            std::atomic<std::size_t> consumed{0}, mostAhead{0};
            std::vector<std::size_t> order;
            const bool finished = runInOrder<std::size_t>(
                kJobs, threads, ahead,
                [&](std::size_t i) {
                    const std::size_t lead = i + 1 - consumed.load();
                    std::size_t seen = mostAhead.load();
                    while (lead > seen && !mostAhead.compare_exchange_weak(seen, lead)) {
                    }
                    // Uneven work, so that later jobs often finish first.
                    std::this_thread::sleep_for(std::chrono::microseconds((i * 37) % 300));
                    return i * 3;
                },
                [&](std::size_t i, std::size_t& r) {
                    EXPECT_EQ(std::this_thread::get_id(), caller);
                    EXPECT_EQ(r, i * 3);
                    order.push_back(i);
                    consumed.store(i + 1);
                    return true;
                });
            EXPECT_TRUE(finished);
            ASSERT_EQ(order.size(), kJobs);
            for (std::size_t i = 0; i < kJobs; ++i) EXPECT_EQ(order[i], i);
            // (One more while a result is being handed over: our count follows the taking.)
            EXPECT_LE(mostAhead.load(), threads <= 1 ? 1 : ahead + 1);
        }
    }
}

TEST(OrderedJobs, AStopStartsNoFurtherJob) {
    constexpr std::size_t kJobs = 500, kStopAt = 40, kAhead = 6;
    std::atomic<std::size_t> started{0};
    std::vector<std::size_t> order;
    const bool finished = runInOrder<int>(
        kJobs, 4, kAhead,
        [&](std::size_t) {
            started.fetch_add(1);
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            return 0;
        },
        [&](std::size_t i, int&) {
            order.push_back(i);
            return i < kStopAt;
        });
    EXPECT_FALSE(finished);
    EXPECT_EQ(order.size(), kStopAt + 1);  // the one that said stop was taken, none after it
    EXPECT_LE(started.load(), kStopAt + 1 + kAhead);
}

// The sanitizers reserve terabytes of address space, which a memory limit cannot leave room for.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
// Under a memory limit that leaves room for one more thread's stack or none, the jobs still all
// run, in order, on the threads there are (the process aborted when a thread could not be made).
// (More threads than the C library keeps the stacks of from earlier threads.)
TEST(OrderedJobs, ThreadsTheSystemRefusesAreDoneWithout) {
    for (const std::size_t room : {std::size_t{0}, std::size_t{12} << 20}) {
        SCOPED_TRACE(room);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::vector<std::size_t> order;
            order.reserve(100);
            std::size_t used = 0;
            if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
                char line[256];
                while (std::fgets(line, sizeof line, status))
                    if (std::sscanf(line, "VmSize: %zu kB", &used) == 1) break;
                std::fclose(status);
            }
            const rlim_t cap = (used << 10) + room;
            const struct rlimit limit { cap, cap };
            if (used == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(2);
            const bool finished = runInOrder<std::size_t>(
                100, 64, 64, [](std::size_t i) { return i; },
                [&](std::size_t i, std::size_t& r) {
                    order.push_back(r == i ? i : 0);
                    return true;
                });
            bool inOrder = finished && order.size() == 100;
            for (std::size_t i = 0; inOrder && i < order.size(); ++i) inOrder = order[i] == i;
            ::_exit(inOrder ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
}
#endif

}  // namespace
}  // namespace lha
