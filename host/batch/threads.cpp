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
#endif

namespace {

struct Work {
    std::atomic<int32_t> next{0};
    int32_t count;
    void (*job)(void*, int32_t);
    void* context;
};

void drain(Work* work) {
    for (;;) {
        const int32_t index = work->next.fetch_add(1);
        if (index >= work->count) return;
        work->job(work->context, index);
    }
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

void runOnThreads(int32_t threads, int32_t count, void (*job)(void*, int32_t), void* context) {
    Work work;
    work.count = count;
    work.job = job;
    work.context = context;
    if (threads > count) threads = count;
#if defined(_WIN32)
    std::vector<HANDLE> started;
    for (int32_t i = 1; i < threads; ++i) {
        const uintptr_t h = _beginthreadex(nullptr, 0, worker, &work, 0, nullptr);
        if (h != 0) started.push_back(reinterpret_cast<HANDLE>(h));
    }
    drain(&work);
    for (HANDLE h : started) {
        WaitForSingleObject(h, INFINITE);
        CloseHandle(h);
    }
#else
    std::vector<pthread_t> started;
    for (int32_t i = 1; i < threads; ++i) {
        pthread_t t;
        if (pthread_create(&t, nullptr, worker, &work) == 0) started.push_back(t);
    }
    drain(&work);
    for (pthread_t t : started)
        pthread_join(t, nullptr);
#endif
}

#if defined(_WIN32)
using Native = CRITICAL_SECTION;
HostLock::HostLock() {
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
void HostLock::lock() {
    pthread_mutex_lock(reinterpret_cast<Native*>(storage));
}
void HostLock::unlock() {
    pthread_mutex_unlock(reinterpret_cast<Native*>(storage));
}
#endif
