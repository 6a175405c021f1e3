#include "batch/workers.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

struct Work {
    std::atomic<int32_t> next{0};
    int32_t count = 0;
    const std::function<void(int32_t)>* job = nullptr;
    std::mutex lock;
    std::condition_variable done;
    int32_t working = 0; // started workers still draining
};

void drain(Work* work) {
    for (;;) {
        const int32_t index = work->next.fetch_add(1);
        if (index >= work->count) break;
        (*work->job)(index);
    }
}

void worker(Work* work) {
    drain(work);
    std::lock_guard<std::mutex> hold(work->lock);
    if (--work->working == 0) work->done.notify_all();
}

} // namespace

void runOnWorkers(int32_t threads, int32_t count, const std::function<void(int32_t)>& job,
                  const std::function<void()>& tick, int32_t tickMs) {
    Work work;
    work.count = count;
    work.job = &job;
    if (threads > count) threads = count;
    const bool ticking = tick != nullptr && count > 0;
    // When the caller only watches, every thread asked for works.
    const int32_t wanted = ticking ? threads : threads - 1;
    std::vector<std::thread> started;
    for (int32_t i = 0; i < wanted; ++i) {
        // Counted before the worker starts, so that none can see the count
        // reach zero while others are still to come.
        {
            std::lock_guard<std::mutex> hold(work.lock);
            ++work.working;
        }
        try {
            started.emplace_back(worker, &work);
        } catch (const std::system_error&) {
            std::lock_guard<std::mutex> hold(work.lock);
            --work.working;
            break;
        }
    }
    if (ticking && static_cast<int32_t>(started.size()) == wanted) {
        std::unique_lock<std::mutex> hold(work.lock);
        while (!work.done.wait_for(hold, std::chrono::milliseconds(tickMs),
                                   [&work] { return work.working == 0; })) {
            hold.unlock();
            tick();
            hold.lock();
        }
    } else {
        // No ticking, or not every worker could start: the caller drains too.
        drain(&work);
    }
    for (std::thread& t : started)
        t.join();
}
