// runInOrder: jobs on several threads, their results taken in order on the calling thread, with
// no more than `ahead` of them started beyond the last one taken, and a stop that starts nothing
// more.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

}  // namespace
}  // namespace lha
