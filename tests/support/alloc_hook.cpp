#include "alloc_hook.h"

#include <mutex>
#include <unordered_set>

extern "C" void* __real_malloc(size_t size);
extern "C" void __real_free(void* p);

namespace {

// Only blocks handed out while counting are tracked, so frees of older blocks
// (by the test framework, say) do not disturb the count. The set allocates
// through operator new, which the wrap does not reach.
struct Tracker {
    std::mutex mutex;
    bool counting = false;
    int32_t mallocs = 0;
    int32_t failAt = 0;
    size_t largest = 0;
    std::unordered_set<void*> live;
};

Tracker& tracker() {
    static Tracker t;
    return t;
}

} // namespace

extern "C" void* __wrap_malloc(size_t size) {
    Tracker& t = tracker();
    std::lock_guard<std::mutex> lock(t.mutex);
    if (!t.counting) return __real_malloc(size);
    if (++t.mallocs == t.failAt) return nullptr;
    if (size > t.largest) t.largest = size;
    void* p = __real_malloc(size);
    if (p != nullptr) t.live.insert(p);
    return p;
}

extern "C" void __wrap_free(void* p) {
    Tracker& t = tracker();
    {
        std::lock_guard<std::mutex> lock(t.mutex);
        if (p != nullptr) t.live.erase(p);
    }
    __real_free(p);
}

namespace allocs {

void start() {
    Tracker& t = tracker();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.mallocs = 0;
    t.failAt = 0;
    t.largest = 0;
    t.live.clear();
    t.counting = true;
}
void failAt(int32_t n) {
    Tracker& t = tracker();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.failAt = n;
}
int32_t mallocs() {
    Tracker& t = tracker();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.mallocs;
}
int32_t live() {
    Tracker& t = tracker();
    std::lock_guard<std::mutex> lock(t.mutex);
    return static_cast<int32_t>(t.live.size());
}
size_t largest() {
    Tracker& t = tracker();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.largest;
}
void stop() {
    Tracker& t = tracker();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.counting = false;
}

} // namespace allocs
