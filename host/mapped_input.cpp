/*
 * Maps input files read-only and keeps a shrinking file from ending the process. A fixed table of
 * slots is shared between the callers and the SIGBUS handler: opening claims a slot and publishes
 * the mapping's range in it, the handler looks the faulting address up there, and closing
 * withdraws the range before unmapping. On platforms other than Linux every open is refused.
 */
#include "mapped_input.h"

#if !defined(__linux__)

bool mappedInputOpen(FILE*, MappedInput*) {
    return false;
}
bool mappedInputIntact(const MappedInput*) {
    return true;
}
void mappedInputClose(MappedInput*) {}

#else

#include <signal.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>

namespace {

// Every conversion of a batch may hold one mapping; beyond these the input is read.
constexpr int SLOTS = 256;

struct Slot {
    std::atomic<uintptr_t> start;
    std::atomic<size_t> length;
    std::atomic<bool> damaged;
    std::atomic<bool> taken;
};

Slot g_slots[SLOTS];
std::once_flag g_guardInstalled;
bool g_guarded = false;
uintptr_t g_pageSize = 4096;

// A page of a mapped input past the file's end is replaced by a page of zeros
// and the input marked; any other bus error keeps its usual outcome, since the
// handler steps aside and the access happens again.
void onBusError(int, siginfo_t* info, void*) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (Slot& s : g_slots) {
        const uintptr_t start = s.start.load(std::memory_order_acquire);
        // Subtracting start, rather than adding the length to it, keeps the comparison free of
        // overflow.
        if (start == 0 || at < start || at - start >= s.length.load(std::memory_order_relaxed))
            continue;
        // With 4096-byte pages, address 0x7001A30 gives page 0x7001000. Only that page is
        // replaced; when the handler returns, the read is repeated and finds zeros.
        const uintptr_t page = at & ~(g_pageSize - 1);
        if (mmap(reinterpret_cast<void*>(page), g_pageSize, PROT_READ,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
            break;
        s.damaged.store(true, std::memory_order_release);
        return;
    }
    signal(SIGBUS, SIG_DFL);
}

void installGuard() {
    const long page = sysconf(_SC_PAGESIZE);
    if (page > 0) g_pageSize = static_cast<uintptr_t>(page);
    struct sigaction action;
    memset(&action, 0, sizeof action);
    action.sa_sigaction = onBusError;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    g_guarded = sigaction(SIGBUS, &action, nullptr) == 0;
}

int takeSlot() {
    for (int i = 0; i < SLOTS; ++i) {
        // Set anew for each slot, because a failed exchange writes true into it.
        bool expected = false;
        if (g_slots[i].taken.compare_exchange_strong(expected, true)) return i;
    }
    return -1;
}

} // namespace

bool mappedInputOpen(FILE* f, MappedInput* map) {
    *map = MappedInput();
    std::call_once(g_guardInstalled, installGuard);
    if (!g_guarded || f == nullptr) return false;
    const int fd = fileno(f);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0 ||
        static_cast<uint64_t>(st.st_size) > SIZE_MAX / 2) {
        return false;
    }
    const int slot = takeSlot();
    if (slot < 0) return false;
    const size_t length = static_cast<size_t>(st.st_size);
    void* p = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p == MAP_FAILED) {
        g_slots[slot].taken.store(false);
        return false;
    }
    Slot& s = g_slots[slot];
    s.damaged.store(false, std::memory_order_relaxed);
    s.length.store(length, std::memory_order_relaxed);
    // Stored last, with release order: a handler that sees this start also sees the length stored
    // before it.
    s.start.store(reinterpret_cast<uintptr_t>(p), std::memory_order_release);
    map->data = static_cast<const uint8_t*>(p);
    map->length = length;
    map->slot = slot;
    return true;
}

// Ask before mappedInputClose: closing resets the slot to -1, which counts as intact here.
bool mappedInputIntact(const MappedInput* map) {
    return map->slot < 0 || !g_slots[map->slot].damaged.load(std::memory_order_acquire);
}

void mappedInputClose(MappedInput* map) {
    if (map->slot < 0) return;
    Slot& s = g_slots[map->slot];
    // The range goes first, so that the handler cannot match addresses already given up. The slot
    // is freed last; otherwise a new owner could have its own start overwritten with 0.
    s.start.store(0, std::memory_order_release);
    munmap(const_cast<uint8_t*>(map->data), map->length);
    s.taken.store(false, std::memory_order_release);
    *map = MappedInput();
}

#endif
