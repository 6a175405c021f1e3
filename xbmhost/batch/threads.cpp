/*
 * Runs a job once for each index below a count, on native threads that claim indexes from one
 * shared atomic counter. The caller either drains that counter beside the workers or, given a
 * tick, sleeps on a timed condition until the last worker counts itself down. The shared state
 * lives on the caller's stack, so the workers are joined before it goes. The lock is built in
 * place in raw bytes, over a critical section or a pthread mutex.
 */
#include "batch/threads.h"

#include <atomic>
#include <new>
#include <vector>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <pthread.h>
#include <sched.h>
#include <time.h>
#endif

namespace {

// The calling thread's wait for the workers, when it ticks.
struct Finish {
    HostLock lock;
    int32_t working = 0; // workers still draining
};

struct Work {
    std::atomic<int32_t> next{0};
    int32_t count;
    void (*job)(void*, int32_t);
    void* context;
    Finish* finish; // null when the caller drains too
};

void drain(Work* work) {
    for (;;) {
        // The atomic add gives each index to one thread. Each drainer stops on an index of its own
        // past the end: with count 3 and two drainers, 0 to 2 are worked, and 3 and 4 end the
        // loops.
        const int32_t index = work->next.fetch_add(1);
        if (index >= work->count) break;
        work->job(work->context, index);
    }
    Finish* f = work->finish;
    if (f == nullptr) return;
    f->lock.lock();
    // Counted down under the lock, so the last worker's wake cannot fall between the caller's test
    // of working and its wait.
    if (--f->working == 0) f->lock.wakeAll();
    f->lock.unlock();
}

// Waits until every worker is done, calling tick every tickMs meanwhile.
void tickUntilDone(Finish* f, void (*tick)(void*), void* context, int32_t tickMs) {
    f->lock.lock();
    while (f->working > 0) {
        f->lock.wait(tickMs);
        // The wait ends on a wake as well as on time, so the count is read again and no tick
        // follows the last worker.
        if (f->working == 0) break;
        // Let go during the tick, so that a slow one does not hold up workers counting themselves
        // down.
        f->lock.unlock();
        tick(context);
        f->lock.lock();
    }
    f->lock.unlock();
}

#if defined(_WIN32)
unsigned __stdcall worker(void* p) {
    drain(static_cast<Work*>(p));
    return 0;
}
#else
void* worker(void* p) {
    drain(static_cast<Work*>(p));
    return nullptr;
}
#endif

} // namespace

int32_t usableCores() {
#if defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    int32_t n = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        // Each pass clears the lowest set bit: 1011 becomes 1010, 1000, then 0, which counts 3
        // cores.
        for (; process != 0; process &= process - 1)
            ++n;
    }
    return n > 0 ? n : 1;
#else
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    return 1;
#endif
}

void runOnThreads(int32_t threads, int32_t count, void (*job)(void*, int32_t), void* context,
                  void (*tick)(void*), int32_t tickMs) {
    Work work;
    work.count = count;
    work.job = job;
    work.context = context;
    work.finish = nullptr;
    if (threads > count) threads = count;
    Finish finish;
    if (tick != nullptr && count > 0) {
        // Every thread asked for works; the caller only watches.
        work.finish = &finish;
        // Makes up for the start loops beginning at 1: with 4 threads asked for, threads becomes 5
        // and workers 1 to 4 are started.
        ++threads;
    }
    // Counted before any worker starts, so that none can see the count reach
    // zero while others are still to come.
    if (work.finish != nullptr) finish.working = threads - 1;
#if defined(_WIN32)
    std::vector<HANDLE> started;
    for (int32_t i = 1; i < threads; ++i) {
        const uintptr_t h = _beginthreadex(nullptr, 0, worker, &work, 0, nullptr);
        if (h != 0) started.push_back(reinterpret_cast<HANDLE>(h));
    }
#else
    std::vector<pthread_t> started;
    for (int32_t i = 1; i < threads; ++i) {
        pthread_t t;
        if (pthread_create(&t, nullptr, worker, &work) == 0) started.push_back(t);
    }
#endif
    if (work.finish != nullptr && started.size() == static_cast<size_t>(threads - 1)) {
        tickUntilDone(&finish, tick, context, tickMs);
    } else {
        // No ticking, or not every worker could start: the caller drains too.
        // (A worker that did start still counts itself down, unwatched.)
        drain(&work);
    }
#if defined(_WIN32)
    for (HANDLE h : started) {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
#else
    for (pthread_t t : started)
        pthread_join(t, nullptr);
#endif
}

namespace {

// What HostLock's raw storage holds; keeping it here spares the header the platform's includes.
struct Native {
#if defined(_WIN32)
    CRITICAL_SECTION lock;
    CONDITION_VARIABLE condition;
#else
    pthread_mutex_t lock;
    pthread_cond_t condition;
#endif
};

Native* native(unsigned char* storage) {
    return reinterpret_cast<Native*>(storage);
}

} // namespace

HostLock::HostLock() {
    static_assert(sizeof(Native) <= sizeof storage, "lock storage");
    Native* n = new (storage) Native;
#if defined(_WIN32)
    InitializeCriticalSection(&n->lock);
    InitializeConditionVariable(&n->condition);
#else
    pthread_mutex_init(&n->lock, nullptr);
    pthread_cond_init(&n->condition, nullptr);
#endif
}

HostLock::~HostLock() {
#if defined(_WIN32)
    DeleteCriticalSection(&native(storage)->lock);
#else
    pthread_cond_destroy(&native(storage)->condition);
    pthread_mutex_destroy(&native(storage)->lock);
#endif
}

void HostLock::lock() {
#if defined(_WIN32)
    EnterCriticalSection(&native(storage)->lock);
#else
    pthread_mutex_lock(&native(storage)->lock);
#endif
}

void HostLock::unlock() {
#if defined(_WIN32)
    LeaveCriticalSection(&native(storage)->lock);
#else
    pthread_mutex_unlock(&native(storage)->lock);
#endif
}

void HostLock::wait(int32_t ms) {
    Native* n = native(storage);
#if defined(_WIN32)
    SleepConditionVariableCS(&n->condition, &n->lock, static_cast<DWORD>(ms));
#else
    struct timespec until;
    clock_gettime(CLOCK_REALTIME, &until);
    // pthread_cond_timedwait takes an absolute time whose nanoseconds stay below one billion, so
    // the excess is carried: 200 ms added to 900,000,000 ns gives 1,100,000,000, which becomes one
    // more second and 100,000,000 ns.
    until.tv_nsec += static_cast<long>(ms) * 1000000L;
    until.tv_sec += until.tv_nsec / 1000000000L;
    until.tv_nsec %= 1000000000L;
    pthread_cond_timedwait(&n->condition, &n->lock, &until);
#endif
}

void HostLock::wakeAll() {
#if defined(_WIN32)
    WakeAllConditionVariable(&native(storage)->condition);
#else
    pthread_cond_broadcast(&native(storage)->condition);
#endif
}
