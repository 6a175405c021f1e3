// Worker threads for a batch: every index of a count handed out once.
#pragma once

#include <stdint.h>

#include <functional>

// Calls job(index) once for every index below count, on up to threads
// threads (the calling one among them); returns when all are done. With
// tick, the calling thread converts nothing: it calls tick() every tickMs
// milliseconds while the others work (a progress line that moves even while
// one long file holds every thread), and returns as soon as they are done.
void runOnWorkers(int32_t threads, int32_t count, const std::function<void(int32_t)>& job,
                  const std::function<void()>& tick = nullptr, int32_t tickMs = 0);
