#include "io_helper.h"

#if defined(_WIN32)

// Windows streams transfer on the caller's thread.
IoHelper* ioHelperStart() {
    return nullptr;
}
void ioHelperStop(IoHelper*) {}
void ioHelperPost(IoHelper*, IoTask, void*) {}
int32_t ioHelperWait(IoHelper*) {
    return -1;
}

#else

#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

namespace {

enum State : uint32_t { IDLE = 0, POSTED = 1, QUIT = 2 };

// A stack for pread and pwrite alone (and a sanitizer's frames on them).
constexpr size_t STACK_SIZE = 256 * 1024;
// A transfer of 64 KiB takes tens of microseconds. Each side spins a few of
// them before it sleeps, since a sleep and a wake cost as much again; longer
// spins took cores from the other conversions of a batch and gained nothing.
constexpr int CALLER_SPINS = 2000;
constexpr int HELPER_SPINS = 2000;

} // namespace

struct IoHelper {
    std::atomic<uint32_t> state;
    // No spinning where both sides share one processor: a spinning side would
    // only keep the other from running.
    int callerSpins;
    int helperSpins;
    // Set by a side about to sleep on state, so that the other wakes it only then.
    std::atomic<bool> helperSleeps;
    std::atomic<bool> callerSleeps;
    IoTask task;
    void* context;
    int32_t result;
    pthread_t thread;
};

namespace {

void futexWait(std::atomic<uint32_t>* word, uint32_t expected) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr,
            nullptr, 0);
}

void futexWake(std::atomic<uint32_t>* word) {
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr,
            0);
}

void pause() {
#if defined(__i386__) || defined(__x86_64__)
    __builtin_ia32_pause();
#endif
}

// Waits while state is `from`; spins first, then sleeps with `sleeps` set. The
// flag is stored before state is looked at again, and the other side stores
// state before it looks at the flag: one of them sees the other's store.
uint32_t waitWhile(IoHelper* h, uint32_t from, std::atomic<bool>* sleeps, int spins) {
    uint32_t s = h->state.load(std::memory_order_acquire);
    for (int i = 0; i < spins && s == from; ++i) {
        pause();
        s = h->state.load(std::memory_order_acquire);
    }
    while (s == from) {
        sleeps->store(true, std::memory_order_seq_cst);
        if (h->state.load(std::memory_order_seq_cst) == from) futexWait(&h->state, from);
        sleeps->store(false, std::memory_order_relaxed);
        s = h->state.load(std::memory_order_acquire);
    }
    return s;
}

void setState(IoHelper* h, uint32_t to, std::atomic<bool>* sleeper) {
    h->state.store(to, std::memory_order_seq_cst);
    if (sleeper->load(std::memory_order_seq_cst)) futexWake(&h->state);
}

void* run(void* arg) {
    IoHelper* h = static_cast<IoHelper*>(arg);
    for (;;) {
        if (waitWhile(h, IDLE, &h->helperSleeps, h->helperSpins) == QUIT) return nullptr;
        h->result = h->task(h->context);
        setState(h, IDLE, &h->callerSleeps);
    }
}

} // namespace

IoHelper* ioHelperStart() {
    IoHelper* h = static_cast<IoHelper*>(malloc(sizeof(IoHelper)));
    if (h == nullptr) return nullptr;
    h->state.store(IDLE, std::memory_order_relaxed);
    cpu_set_t usable;
    const bool alone = sched_getaffinity(0, sizeof usable, &usable) == 0 && CPU_COUNT(&usable) < 2;
    h->callerSpins = alone ? 0 : CALLER_SPINS;
    h->helperSpins = alone ? 0 : HELPER_SPINS;
    h->helperSleeps.store(false, std::memory_order_relaxed);
    h->callerSleeps.store(false, std::memory_order_relaxed);
    h->task = nullptr;
    h->context = nullptr;
    h->result = -1;
    pthread_attr_t attr;
    bool started = pthread_attr_init(&attr) == 0;
    if (started) {
        pthread_attr_setstacksize(&attr, STACK_SIZE);
        started = pthread_create(&h->thread, &attr, run, h) == 0;
        pthread_attr_destroy(&attr);
    }
    if (!started) {
        free(h);
        return nullptr;
    }
    return h;
}

void ioHelperPost(IoHelper* h, IoTask task, void* context) {
    h->task = task;
    h->context = context;
    setState(h, POSTED, &h->helperSleeps);
}

int32_t ioHelperWait(IoHelper* h) {
    waitWhile(h, POSTED, &h->callerSleeps, h->callerSpins);
    return h->result;
}

void ioHelperStop(IoHelper* h) {
    ioHelperWait(h);
    setState(h, QUIT, &h->helperSleeps);
    pthread_join(h->thread, nullptr);
    free(h);
}

#endif
