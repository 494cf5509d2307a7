// Independent jobs on several threads, their results taken in job order on the calling thread:
// whatever runs at once, what the caller does with the results (writing, messages, progress)
// happens in one order and on one thread.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

namespace lha {

// Runs produce(i) for i in [0, count) on up to `threads` threads and hands each result to
// consume(i, result) on the calling thread, in order of i. At most `ahead` results wait at once,
// so memory stays bounded however many jobs there are. consume returns false to stop: jobs not
// yet started are skipped, running ones finish and their results are dropped. Returns false when
// consume stopped. produce must not throw; with `threads` <= 1 (or when no thread can be made)
// everything runs on this thread.
// While the calling thread waits for a result, idle() runs on it every `idleEvery` (progress
// of long jobs is reported from there).
template <typename Result, typename Produce, typename Consume, typename Idle = void (*)()>
bool runInOrder(
    std::size_t count, unsigned threads, std::size_t ahead, Produce&& produce, Consume&& consume,
    Idle&& idle = [] {}, std::chrono::milliseconds idleEvery = std::chrono::milliseconds(100)) {
    if (threads <= 1 || count <= 1) {
        for (std::size_t i = 0; i < count; ++i) {
            Result r = produce(i);
            if (!consume(i, r)) return false;
        }
        return true;
    }
    ahead = std::max<std::size_t>(ahead, 1);
    // Each wake-up is for a thread that can run: a result taken frees one slot, so it wakes one
    // worker; a result stored wakes the calling thread only when it is the one that thread waits
    // for. Notified after the mutex is let go, so that the woken thread does not wait for it.
    std::mutex mutex;
    std::condition_variable workReady;                // a slot freed, or stop
    std::condition_variable resultReady;              // the result of job `consumed` stored
    std::vector<std::optional<Result>> slots(ahead);  // job i waits in slot i % ahead
    std::size_t next = 0;                             // the next job to start
    std::size_t consumed = 0;                         // jobs handed to consume
    bool stop = false;

    auto work = [&] {
        std::unique_lock lock(mutex);
        while (true) {
            workReady.wait(lock, [&] { return stop || next >= count || next < consumed + ahead; });
            if (stop || next >= count) return;
            const std::size_t i = next++;
            lock.unlock();
            Result r = produce(i);
            lock.lock();
            slots[i % ahead].emplace(std::move(r));
            if (i == consumed) {
                lock.unlock();
                resultReady.notify_one();
                lock.lock();
            }
        }
    };
    std::vector<std::thread> workers;
    const std::size_t n = std::min<std::size_t>({threads, count, ahead});
    workers.reserve(n);
    // A system that refuses more threads (a process or memory limit) gets the work done by
    // those it gave, or by this one alone.
    try {
        for (std::size_t t = 0; t < n; ++t) workers.emplace_back(work);
    } catch (const std::system_error&) {
    }
    if (workers.empty()) return runInOrder<Result>(count, 1, ahead, produce, consume);

    bool finished = true;
    for (std::size_t i = 0; i < count; ++i) {
        std::unique_lock lock(mutex);
        while (
            !resultReady.wait_for(lock, idleEvery, [&] { return slots[i % ahead].has_value(); })) {
            lock.unlock();
            idle();
            lock.lock();
        }
        Result r = std::move(*slots[i % ahead]);
        slots[i % ahead].reset();
        consumed = i + 1;
        lock.unlock();
        workReady.notify_one();
        if (!consume(i, r)) {
            finished = false;
            break;
        }
    }
    {
        std::lock_guard lock(mutex);
        stop = true;
    }
    workReady.notify_all();
    for (auto& w : workers) w.join();
    return finished;
}

}  // namespace lha
