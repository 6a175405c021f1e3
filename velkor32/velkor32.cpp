// The stand-in kernel plays the host's part: it opens files for buffered
// streams (file_stream.cpp serves the handles), and keeps the colour tables
// the module asks for, for the host to read.
#include "velkor32.h"

#include <stdlib.h>
#include <string.h>

#include "file_stream.h"
#include "os_files.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#define VELKOR_EXPORT // exported through velkor32.def
#else
#include <fcntl.h>
#include <sys/stat.h>
#define VELKOR_EXPORT __attribute__((visibility("default")))
#endif

namespace {

constexpr int32_t KNOWN_FLAGS = KRN_OPEN_WRITE_ONLY | KRN_OPEN_READ_WRITE | KRN_OPEN_CREATE |
                                KRN_OPEN_TRUNCATE | KRN_OPEN_EXCLUSIVE | KRN_OPEN_BINARY;

// The platform's own open flags and permissions for the kernel's.
int platformFlags(int32_t flags) {
#if defined(_WIN32)
    // The kernel's values are the C runtime's; files are always binary, so
    // that positions are the file's bytes.
    return flags | _O_BINARY;
#else
    int posix = O_RDONLY;
    if (flags & KRN_OPEN_READ_WRITE)
        posix = O_RDWR;
    else if (flags & KRN_OPEN_WRITE_ONLY)
        posix = O_WRONLY;
    if (flags & KRN_OPEN_CREATE) posix |= O_CREAT;
    if (flags & KRN_OPEN_TRUNCATE) posix |= O_TRUNC;
    if (flags & KRN_OPEN_EXCLUSIVE) posix |= O_EXCL;
    return posix | O_CLOEXEC;
#endif
}

int platformPermissions(int32_t mode) {
#if defined(_WIN32)
    return ((mode & KRN_MODE_READ) ? _S_IREAD : 0) | ((mode & KRN_MODE_WRITE) ? _S_IWRITE : 0);
#else
    // Read access always: a file the host makes is one it can read back.
    return (mode & KRN_MODE_WRITE) ? 0666 : 0444;
#endif
}

#if !defined(_WIN32)
// Longest name taken when backslashes are turned into slashes.
constexpr size_t NAME_CAPACITY = 4096;
#endif

// Colour tables, kept until the process ends. The module makes one per load,
// always with the same entries: equal tables share a handle, so the store
// grows only with the tables that differ.
constexpr int32_t TABLE_MAX_ENTRIES = 256;

struct ColourTable {
    int32_t count;
    uint8_t* entries; // count * 4 bytes
};

struct ColourTables {
    osf::Lock lock;
    ColourTable* tables = nullptr;
    uint32_t used = 0;
    uint32_t capacity = 0;
};

ColourTables g_colours;

// Index of a table equal to entries, or of a new one; -1 when memory runs out.
// Called with the lock held.
int64_t internTable(const uint8_t* entries, int32_t count) {
    const size_t bytes = static_cast<size_t>(count) * 4u;
    for (uint32_t i = 0; i < g_colours.used; ++i) {
        const ColourTable& t = g_colours.tables[i];
        if (t.count == count && memcmp(t.entries, entries, bytes) == 0) return i;
    }
    if (g_colours.used == g_colours.capacity) {
        if (g_colours.capacity > UINT32_MAX / 2 / sizeof(ColourTable)) return -1;
        const uint32_t grown = g_colours.capacity > 0 ? 2 * g_colours.capacity : 8;
        void* more = realloc(g_colours.tables, grown * sizeof(ColourTable));
        if (more == nullptr) return -1;
        g_colours.tables = static_cast<ColourTable*>(more);
        g_colours.capacity = grown;
    }
    uint8_t* copy = static_cast<uint8_t*>(malloc(bytes > 0 ? bytes : 1));
    if (copy == nullptr) return -1;
    if (bytes > 0) memcpy(copy, entries, bytes);
    g_colours.tables[g_colours.used] = ColourTable{count, copy};
    return g_colours.used++;
}

} // namespace

extern "C" {

VELKOR_EXPORT int32_t VELKOR_CALL krnOpen(const char* name, int32_t flags, int32_t mode) {
    if (name == nullptr || (flags & ~KNOWN_FLAGS) != 0) {
        errno = EINVAL;
        return -1;
    }
#if !defined(_WIN32)
    // Folders are separated by backslashes, as on Windows.
    char translated[NAME_CAPACITY];
    if (strchr(name, '\\') != nullptr) {
        const size_t length = strlen(name);
        if (length >= sizeof translated) {
            errno = ENAMETOOLONG;
            return -1;
        }
        for (size_t i = 0; i <= length; ++i)
            translated[i] = name[i] == '\\' ? '/' : name[i];
        name = translated;
    }
#endif
    return streamAdopt(osf::open(name, platformFlags(flags), platformPermissions(mode)));
}

VELKOR_EXPORT uint32_t VELKOR_CALL krnMakeColourTable(const void* entries, int32_t count) {
    if (entries == nullptr || count < 0 || count > TABLE_MAX_ENTRIES) return 0;
    g_colours.lock.acquire();
    const int64_t index = internTable(static_cast<const uint8_t*>(entries), count);
    g_colours.lock.release();
    return index >= 0 ? static_cast<uint32_t>(index + 1) : 0;
}

VELKOR_EXPORT int32_t velkorColourTableEntries(uint32_t handle, uint8_t* out, int32_t capacity) {
    int32_t count = -1;
    g_colours.lock.acquire();
    if (handle >= 1 && handle <= g_colours.used) {
        const ColourTable& t = g_colours.tables[handle - 1];
        count = t.count;
        const int32_t n = count < capacity ? count : capacity;
        if (n > 0) memcpy(out, t.entries, static_cast<size_t>(n) * 4u);
    }
    g_colours.lock.release();
    return count;
}

} // extern "C"
