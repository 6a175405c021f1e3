#include "file_stream.h"

#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "os_files.h"
#include "velkor32.h"

#if defined(_WIN32)
#define VELKOR_EXPORT // exported through velkor32.def
#else
#define VELKOR_EXPORT __attribute__((visibility("default")))
#endif

namespace {

constexpr int32_t BUFFER_SIZE = 64 * 1024;
// What the module reads for each text line.
constexpr size_t LINE_READ = 255;

enum class Mode { Empty, Reading, Writing };

struct Stream {
    int fd;
    int64_t position;   // where the next read or write of the handle goes
    int64_t osPosition; // where the descriptor stands; -1 when not known
    Mode mode;
    // Reading: the file's bytes from bufferStart. Writing: bytes answered as
    // written from bufferStart that are not in the file yet.
    int64_t bufferStart;
    int32_t bufferLength;
    // Reading: the fill met the end of the file, which the buffer then holds
    // as long as the kernel's count of writes is still fillWrites.
    bool bufferHasEnd;
    uint32_t fillWrites;
    // The file refused buffered bytes that a write had already answered as
    // written: the file lacks them, so no later write may succeed.
    bool lost;
    uint8_t buffer[BUFFER_SIZE];
};

// Handles index one table of streams, which never moves. Opening and closing
// change it under the one lock; a lookup, which every call makes (the module
// makes three a line), reads its slot without the lock: taken at every call,
// the lock makes loads that run side by side in a batch wait on one another
// at every line. A closed handle's slot is used again. A handle is used by
// one caller at a time, so a stream needs no lock of its own.
// At most this many files open at once: more than systems let a process open.
// The table takes address space for all of them, and memory for those used.
constexpr int32_t MOST_HANDLES = 1 << 20;

struct HandleTable {
    osf::Lock lock;
    int32_t used = 0; // the slots below it have been taken at least once
    // The writes any handle has sent to a file. A buffer that holds the end
    // of its file answers "end" from memory only while none was sent since it
    // was filled: a file that grows through another handle is then read to
    // its new end, and a small file, read a line at a time, is read once.
    // Counted without the lock, as lookups are made: the lock would make
    // every write and every read near an end wait on every other. 32 bits,
    // lock-free on every 32-bit build; only 2^32 writes between a fill and
    // its next read could make a changed count look unchanged.
    std::atomic<uint32_t> writes{0};
    std::atomic<Stream*> slots[MOST_HANDLES];
};
static_assert(std::atomic<uint32_t>::is_always_lock_free, "the count of writes needs no lock");

HandleTable g_handles;

Stream* find(int32_t handle) {
    if (handle < 0 || handle >= MOST_HANDLES) return nullptr;
    return g_handles.slots[handle].load(std::memory_order_acquire);
}

uint32_t writesSoFar() {
    return g_handles.writes.load();
}

void countWrite() {
    g_handles.writes.fetch_add(1);
}

// The lowest free slot for s; -1 when all are taken. s is filled already: a
// lookup without the lock may find it from the moment it is stored.
int32_t enter(Stream* s) {
    int32_t handle = -1;
    g_handles.lock.acquire();
    for (int32_t i = 0; i < g_handles.used; ++i) {
        if (g_handles.slots[i].load(std::memory_order_relaxed) == nullptr) {
            handle = i;
            break;
        }
    }
    if (handle < 0 && g_handles.used < MOST_HANDLES) handle = g_handles.used++;
    if (handle >= 0) g_handles.slots[handle].store(s, std::memory_order_release);
    g_handles.lock.release();
    return handle;
}

void leave(int32_t handle) {
    g_handles.lock.acquire();
    g_handles.slots[handle].store(nullptr, std::memory_order_release);
    g_handles.lock.release();
}

// The descriptor moves only when it is not where the transfer starts: a file
// read or written straight on needs no move, and neither does a pipe.
bool moveTo(Stream* s, int64_t at) {
    if (s->osPosition == at) return true;
    s->osPosition = osf::seek(s->fd, at, KRN_SEEK_START);
    return s->osPosition == at;
}

// Writes count bytes at `at`; answers how many the file took.
int32_t writeAt(Stream* s, const uint8_t* bytes, int32_t count, int64_t at) {
    if (!moveTo(s, at)) return 0;
    int32_t done = 0;
    while (done < count) {
        const int32_t put = osf::write(s->fd, bytes + done, count - done);
        if (put <= 0) break;
        done += put;
        s->osPosition += put;
    }
    countWrite();
    return done;
}

// Puts the bytes a writing stream holds into the file and empties the buffer.
bool flush(Stream* s) {
    if (s->mode != Mode::Writing) return true;
    s->mode = Mode::Empty;
    const bool whole = writeAt(s, s->buffer, s->bufferLength, s->bufferStart) == s->bufferLength;
    if (!whole) s->lost = true;
    return whole;
}

// Reads into `to` from `at` until count bytes are in or the file ends;
// answers the bytes read, or -1.
int32_t readAt(Stream* s, uint8_t* to, int32_t count, int64_t at) {
    if (!moveTo(s, at)) return -1;
    int32_t done = 0;
    while (done < count) {
        const int32_t got = osf::read(s->fd, to + done, count - done);
        if (got < 0) {
            s->osPosition = -1;
            return -1;
        }
        if (got == 0) break;
        done += got;
        s->osPosition += got;
    }
    return done;
}

} // namespace

int32_t streamAdopt(int fd) {
    if (fd < 0) return -1;
    Stream* s = static_cast<Stream*>(malloc(sizeof(Stream)));
    if (s != nullptr) {
        s->fd = fd;
        s->position = 0;
        s->osPosition = 0; // a descriptor just opened stands at the start
        s->mode = Mode::Empty;
        s->bufferStart = 0;
        s->bufferLength = 0;
        s->bufferHasEnd = false;
        s->fillWrites = 0;
        s->lost = false;
    }
    const int32_t handle = s != nullptr ? enter(s) : -1;
    if (handle < 0) {
        const int why = s == nullptr ? ENOMEM : EMFILE;
        free(s);
        osf::close(fd);
        errno = why;
        return -1;
    }
    return handle;
}

VELKOR_EXPORT int32_t VELKOR_CALL krnClose(int32_t handle) {
    Stream* s = find(handle);
    if (s == nullptr) return -1;
    const bool flushed = flush(s);
    const bool closed = osf::close(s->fd) == 0;
    leave(handle);
    free(s);
    return flushed && closed ? 0 : -1;
}

VELKOR_EXPORT int32_t VELKOR_CALL krnRead(int32_t handle, void* buffer, int32_t count) {
    Stream* s = find(handle);
    if (s == nullptr || count < 0 || !flush(s)) return -1;
    if (count == 0) return 0;
    uint8_t* to = static_cast<uint8_t*>(buffer);
    if (count >= BUFFER_SIZE) {
        // As large as the buffer: straight into the caller's memory.
        const int32_t got = readAt(s, to, count, s->position);
        if (got > 0) s->position += got;
        return got;
    }
    const int64_t bufferEnd = s->bufferStart + s->bufferLength;
    const bool held =
        s->mode == Mode::Reading && s->position >= s->bufferStart && s->position <= bufferEnd &&
        (s->position + count <= bufferEnd ||
         (s->bufferHasEnd && s->fillWrites == writesSoFar()));
    if (!held) {
        // The buffer is filled from the read's own start, so that the module's
        // move back within the line it just read stays in the buffer. A short
        // fill means the file ends there.
        s->mode = Mode::Empty;
        const uint32_t writes = writesSoFar();
        const int32_t got = readAt(s, s->buffer, BUFFER_SIZE, s->position);
        if (got < 0) return -1;
        s->mode = Mode::Reading;
        s->bufferStart = s->position;
        s->bufferLength = got;
        s->bufferHasEnd = got < BUFFER_SIZE;
        s->fillWrites = writes;
    }
    // Within the buffer, so below 64 KiB.
    const int32_t at = static_cast<int32_t>(s->position - s->bufferStart);
    const int32_t n = count < s->bufferLength - at ? count : s->bufferLength - at;
    if (n == LINE_READ) {
        // The module's line reads: a copy of a size known here is made in
        // place, without the library call that costs more than the copy.
        memcpy(to, s->buffer + at, LINE_READ);
    } else {
        memcpy(to, s->buffer + at, static_cast<size_t>(n));
    }
    s->position += n;
    return n;
}

VELKOR_EXPORT int32_t VELKOR_CALL krnSeek(int32_t handle, int32_t offset, int32_t origin) {
    Stream* s = find(handle);
    if (s == nullptr) return -1;
    int64_t base = 0;
    if (origin == KRN_SEEK_CURRENT) {
        base = s->position;
    } else if (origin == KRN_SEEK_END) {
        // The end is the file's: bytes held for writing go there first.
        if (!flush(s)) return -1;
        s->osPosition = osf::seek(s->fd, 0, KRN_SEEK_END);
        if (s->osPosition < 0) return -1;
        base = s->osPosition;
    } else if (origin != KRN_SEEK_START) {
        return -1;
    }
    // The kernel's positions are 32-bit and never negative; a refused move
    // leaves the position where it was.
    const int64_t target = base + offset;
    if (target < 0 || target > INT32_MAX) return -1;
    s->position = target;
    return static_cast<int32_t>(target);
}

VELKOR_EXPORT int32_t VELKOR_CALL krnWrite(int32_t handle, const void* bytes, int32_t count) {
    Stream* s = find(handle);
    if (s == nullptr || count < 0 || s->lost) return -1;
    if (s->position + count > INT32_MAX) return -1;
    const uint8_t* from = static_cast<const uint8_t*>(bytes);
    if (s->mode == Mode::Reading) s->mode = Mode::Empty;
    const bool follows = s->mode == Mode::Writing &&
                         s->position == s->bufferStart + s->bufferLength &&
                         s->bufferLength + count <= BUFFER_SIZE;
    if (!follows) {
        if (!flush(s)) return -1;
        if (count >= BUFFER_SIZE) {
            // As large as the buffer: straight to the file, which answers for itself.
            const int32_t put = writeAt(s, from, count, s->position);
            s->position += put;
            return put > 0 || count == 0 ? put : -1;
        }
        s->mode = Mode::Writing;
        s->bufferStart = s->position;
        s->bufferLength = 0;
    }
    memcpy(s->buffer + s->bufferLength, from, static_cast<size_t>(count));
    s->bufferLength += count;
    s->position += count;
    return count;
}
