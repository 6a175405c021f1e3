// Worker threads for batches, on the platform's own threads (the Windows
// toolchain's C++ runtime has none).
#pragma once

#include <stdint.h>

// The cores this process may run on (its affinity), at least 1.
int32_t usableCores();

// Calls job(context, index) once for every index below count, on up to
// threads threads (the calling one among them); returns when all are done.
// With tick, the calling thread converts nothing: it calls tick(context)
// every tickMs milliseconds while the others work (a progress line that moves
// even while one long file holds every thread), and returns as soon as they
// are done.
void runOnThreads(int32_t threads, int32_t count, void (*job)(void* context, int32_t index),
                  void* context, void (*tick)(void* context) = nullptr, int32_t tickMs = 0);

// The one lock type of the host: a lock around what the workers share, with
// a condition to wait on while holding it.
struct HostLock {
    HostLock();
    ~HostLock();
    HostLock(const HostLock&) = delete;
    HostLock& operator=(const HostLock&) = delete;
    void lock();
    void unlock();
    // With the lock held: lets it go until wakeAll or ms milliseconds pass,
    // and takes it again.
    void wait(int32_t ms);
    void wakeAll();
    alignas(8) unsigned char storage[128];
};
