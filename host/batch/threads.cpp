/*
 * Runs numbered jobs on several threads and wraps the native lock, on Windows and on POSIX
 * threads. Threads draw the next job number from a shared atomic counter, so no job is handed out
 * twice and a free thread takes whatever comes next. Without a tick the caller draws jobs too;
 * with one it sleeps on a condition and calls tick at each timeout until the workers have counted
 * themselves down to zero. The shared state lives on the stack of runOnThreads, which therefore
 * joins every thread it started before it returns.
 */
#include "threads.h"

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
#if defined(_WIN32)
    CRITICAL_SECTION lock;
    CONDITION_VARIABLE done;
#else
    pthread_mutex_t lock;
    pthread_cond_t done;
#endif
    int32_t working; // workers still draining
};

struct Work {
    // Jobs start in ascending order but may end in any. Each thread takes one number too many
    // before it stops, so 3 jobs on 2 threads leave this at 5.
    std::atomic<int32_t> next{0};
    int32_t count;
    void (*job)(void*, int32_t);
    void* context;
    Finish* finish; // null when the caller drains too
};

void drain(Work* work) {
    for (;;) {
        const int32_t index = work->next.fetch_add(1);
        if (index >= work->count) break;
        work->job(work->context, index);
    }
    Finish* f = work->finish;
    if (f == nullptr) return;
#if defined(_WIN32)
    // The count changes under the lock so that the last wake-up cannot fall between the caller's
    // test of working and its sleep.
    EnterCriticalSection(&f->lock);
    if (--f->working == 0) WakeAllConditionVariable(&f->done);
    LeaveCriticalSection(&f->lock);
#else
    // As on Windows, the lock closes the gap between the caller's test and its wait.
    pthread_mutex_lock(&f->lock);
    if (--f->working == 0) pthread_cond_broadcast(&f->done);
    pthread_mutex_unlock(&f->lock);
#endif
}

// Waits until every worker is done, calling tick every tickMs meanwhile.
void tickUntilDone(Finish* f, void (*tick)(void*), void* context, int32_t tickMs) {
#if defined(_WIN32)
    EnterCriticalSection(&f->lock);
    while (f->working > 0) {
        // The count is tested again because the last worker may finish just as the wait times out;
        // a wake-up without a timeout only loops.
        if (!SleepConditionVariableCS(&f->done, &f->lock, static_cast<DWORD>(tickMs)) &&
            f->working > 0) {
            // Ticks run without the lock, or workers could not count themselves down during a slow
            // one.
            LeaveCriticalSection(&f->lock);
            tick(context);
            EnterCriticalSection(&f->lock);
        }
    }
    LeaveCriticalSection(&f->lock);
#else
    pthread_mutex_lock(&f->lock);
    while (f->working > 0) {
        // The wait takes an absolute time, so it is computed anew on each pass.
        struct timespec until;
        clock_gettime(CLOCK_REALTIME, &until);
        until.tv_nsec += static_cast<long>(tickMs) * 1000000L;
        // Carries whole seconds over, as the wait rejects a tv_nsec of a second or more: 900 ms
        // plus a 200 ms tick becomes one second more and 100 ms.
        until.tv_sec += until.tv_nsec / 1000000000L;
        until.tv_nsec %= 1000000000L;
        if (pthread_cond_timedwait(&f->done, &f->lock, &until) != 0 && f->working > 0) {
            pthread_mutex_unlock(&f->lock);
            tick(context);
            pthread_mutex_lock(&f->lock);
        }
    }
    pthread_mutex_unlock(&f->lock);
#endif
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

// Counts the processors this process may run on, which can be fewer than the machine has, and
// answers 1 when that cannot be learned.
int32_t usableCores() {
#if defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    int32_t n = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        // Each step clears the lowest set bit, so mask 1011 takes three steps.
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
    // More threads than jobs would find nothing to do. With 8 threads and 3 jobs this leaves 3:
    // the caller and two workers, or three workers when the caller ticks.
    if (threads > count) threads = count;
    Finish finish;
    if (tick != nullptr && count > 0) {
        // Every thread asked for works; the caller only watches.
        work.finish = &finish;
        finish.working = 0;
        ++threads;
#if defined(_WIN32)
        InitializeCriticalSection(&finish.lock);
        InitializeConditionVariable(&finish.done);
#else
        pthread_mutex_init(&finish.lock, nullptr);
        pthread_cond_init(&finish.done, nullptr);
#endif
    }
    // Counted before any worker starts, so that none can see the count reach
    // zero while others are still to come.
    if (work.finish != nullptr) finish.working = threads - 1;
#if defined(_WIN32)
    std::vector<HANDLE> started;
    for (int32_t i = 1; i < threads; ++i) {
        const uintptr_t h = _beginthreadex(nullptr, 0, worker, &work, 0, nullptr);
        // A thread that fails to start is only left out; the others take its share of the jobs.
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
    // Joining is needed even after the count reached zero, as the last worker may still be
    // releasing the lock that is deleted below.
    for (HANDLE h : started) {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
    if (work.finish != nullptr) DeleteCriticalSection(&finish.lock);
#else
    for (pthread_t t : started)
        pthread_join(t, nullptr);
    if (work.finish != nullptr) {
        pthread_cond_destroy(&finish.done);
        pthread_mutex_destroy(&finish.lock);
    }
#endif
}

#if defined(_WIN32)
using Native = CRITICAL_SECTION;
HostLock::HostLock() {
    // The native lock is built inside storage, so one that does not fit must stop the build.
    static_assert(sizeof(Native) <= sizeof storage, "lock storage");
    InitializeCriticalSection(new (storage) Native);
}
HostLock::~HostLock() {
    DeleteCriticalSection(reinterpret_cast<Native*>(storage));
}
void HostLock::lock() {
    EnterCriticalSection(reinterpret_cast<Native*>(storage));
}
void HostLock::unlock() {
    LeaveCriticalSection(reinterpret_cast<Native*>(storage));
}
#else
using Native = pthread_mutex_t;
HostLock::HostLock() {
    static_assert(sizeof(Native) <= sizeof storage, "lock storage");
    pthread_mutex_init(new (storage) Native, nullptr);
}
HostLock::~HostLock() {
    pthread_mutex_destroy(reinterpret_cast<Native*>(storage));
}
// Unlike a critical section, a default mutex is not recursive: a thread that already holds it must
// not lock it again.
void HostLock::lock() {
    pthread_mutex_lock(reinterpret_cast<Native*>(storage));
}
void HostLock::unlock() {
    pthread_mutex_unlock(reinterpret_cast<Native*>(storage));
}
#endif
