// The stand-in kernel plays the host's part: it may keep state (colour tables).
#include "velkor32.h"

#include "file_stream.h"
#include "os_files.h"

#include <atomic>
#include <stdlib.h>
#include <string.h>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#define VELKOR_EXPORT
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#define VELKOR_EXPORT __attribute__((visibility("default")))
#endif

namespace {

// Open flags and modes are the low-level runtime values of the host platform.
constexpr int32_t FLAG_WRITE_ONLY = 0x0001;
constexpr int32_t FLAG_READ_WRITE = 0x0002;
constexpr int32_t FLAG_APPEND = 0x0008;
constexpr int32_t FLAG_CREATE = 0x0100;
constexpr int32_t FLAG_TRUNCATE = 0x0200;
constexpr int32_t FLAG_EXCLUSIVE = 0x0400;
#if defined(_WIN32)
constexpr int32_t FLAG_BINARY = 0x8000;
#endif
constexpr int32_t MODE_WRITE = 0x80;

constexpr uint32_t TABLE_SLOTS = 4096;
constexpr int32_t TABLE_MAX_ENTRIES = 256;

struct ColourTable {
    int32_t count;
    uint8_t entries[TABLE_MAX_ENTRIES * 4];
};

ColourTable g_tables[TABLE_SLOTS];
std::atomic<uint32_t> g_nextTable{0};

constexpr size_t NAME_CAPACITY = 4096;

#if !defined(_WIN32)
std::atomic<bool> g_backslashSeparates{false};
#endif

// Names the host has mapped to other files; one per conversion in flight.
constexpr int32_t REDIRECT_SLOTS = 256;
struct Redirect {
    char* name;
    char* actual;
};
Redirect g_redirects[REDIRECT_SLOTS];
std::atomic<int32_t> g_redirectCount{0};
osf::Lock g_redirectLock;

// Copies the file the host mapped name to into actual; false when none.
bool redirected(const char* name, char* actual) {
    if (g_redirectCount.load(std::memory_order_acquire) == 0) return false;
    bool found = false;
    g_redirectLock.acquire();
    for (const Redirect& r : g_redirects) {
        if (r.name != nullptr && strcmp(r.name, name) == 0 && strlen(r.actual) < NAME_CAPACITY) {
            strcpy(actual, r.actual);
            found = true;
            break;
        }
    }
    g_redirectLock.release();
    return found;
}

void freeRedirect(Redirect* r) {
    free(r->name);
    free(r->actual);
    r->name = nullptr;
    r->actual = nullptr;
}

#if !defined(_WIN32)
int translateFlags(int32_t flags) {
    int posix = O_RDONLY;
    if (flags & FLAG_READ_WRITE)
        posix = O_RDWR;
    else if (flags & FLAG_WRITE_ONLY)
        posix = O_WRONLY;
    if (flags & FLAG_APPEND) posix |= O_APPEND;
    if (flags & FLAG_CREATE) posix |= O_CREAT;
    if (flags & FLAG_TRUNCATE) posix |= O_TRUNC;
    if (flags & FLAG_EXCLUSIVE) posix |= O_EXCL;
    return posix; // 0x8000 (no line-end translation) is what POSIX always does
}

int32_t openStream(const char* name, int32_t flags, mode_t permissions) {
    const int posix = translateFlags(flags);
    return streamAdopt(open(name, posix, permissions), (posix & O_APPEND) != 0);
}
#endif

} // namespace

extern "C" {

VELKOR_EXPORT int32_t VELKOR_CALL krnOpen(const char* name, int32_t flags, int32_t mode) {
    if (name == nullptr) return -1;
    char translated[NAME_CAPACITY];
#if defined(_WIN32)
    if (redirected(name, translated)) name = translated;
    // Binary files are buffered; the C runtime translates text-mode ones itself.
    const int fd = _open(name, flags, mode);
    if (fd < 0 || (flags & FLAG_BINARY) == 0) return fd;
    return streamAdopt(fd, (flags & FLAG_APPEND) != 0);
#else
    const mode_t permissions = (mode & MODE_WRITE) ? 0666 : 0444;
    if (redirected(name, translated)) return openStream(translated, flags, permissions);
    if (g_backslashSeparates.load(std::memory_order_relaxed) && strchr(name, '\\') != nullptr) {
        const size_t length = strlen(name);
        if (length >= sizeof translated) return -1;
        for (size_t i = 0; i <= length; ++i)
            translated[i] = name[i] == '\\' ? '/' : name[i];
        name = translated;
    }
    return openStream(name, flags, permissions);
#endif
}

VELKOR_EXPORT uint32_t VELKOR_CALL krnMakeColourTable(const void* entries, int32_t count) {
    if (entries == nullptr || count < 0 || count > TABLE_MAX_ENTRIES) return 0;
    const uint32_t slot = g_nextTable.fetch_add(1) % TABLE_SLOTS;
    g_tables[slot].count = count;
    memcpy(g_tables[slot].entries, entries, static_cast<size_t>(count) * 4u);
    return slot + 1;
}

VELKOR_EXPORT int32_t velkorColourTableEntries(uint32_t handle, uint8_t* out, int32_t capacity) {
    if (handle == 0 || handle > TABLE_SLOTS) return -1;
    const ColourTable& table = g_tables[handle - 1];
    const int32_t n = table.count < capacity ? table.count : capacity;
    memcpy(out, table.entries, static_cast<size_t>(n) * 4u);
    return table.count;
}

VELKOR_EXPORT int32_t velkorRedirectOpen(const char* name, const char* actual) {
    if (name == nullptr) return -1;
    int32_t res = actual == nullptr ? 0 : -1;
    g_redirectLock.acquire();
    for (Redirect& r : g_redirects) {
        if (r.name != nullptr && strcmp(r.name, name) == 0) {
            freeRedirect(&r);
            g_redirectCount.fetch_sub(1, std::memory_order_release);
        }
    }
    if (actual != nullptr) {
        for (Redirect& r : g_redirects) {
            if (r.name != nullptr) continue;
            r.name = strdup(name);
            r.actual = strdup(actual);
            if (r.name != nullptr && r.actual != nullptr) {
                g_redirectCount.fetch_add(1, std::memory_order_release);
                res = 0;
            } else {
                freeRedirect(&r);
            }
            break;
        }
    }
    g_redirectLock.release();
    return res;
}

#if !defined(_WIN32)
VELKOR_EXPORT void velkorBackslashSeparatesFolders(int32_t on) {
    g_backslashSeparates.store(on != 0, std::memory_order_relaxed);
}

#endif

} // extern "C"
