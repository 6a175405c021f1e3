#include "file_stream.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <atomic>

#include "io_helper.h"
#include "os_files.h"
#include "velkor32.h"

#if defined(_WIN32)
#define VELKOR_EXPORT // exported through velkor32.def
#else
#define VELKOR_EXPORT __attribute__((visibility("default")))
#endif

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <emmintrin.h>
#endif

namespace {

constexpr int32_t BUFFER_SIZE = 64 * 1024;
// Disk space is reserved ahead of buffered writes, so that a full disk fails
// the write that meets it rather than a later flush. The first reserve is just
// what the write needs, and the reach then doubles with the file up to 4 MiB:
// a small file's reserve then ends in its last block, and no truncation (which
// costs a small file more than its writing) is needed to give any back.
constexpr int64_t RESERVE_MOST = 4 * 1024 * 1024;
constexpr int64_t RESERVE_BLOCK = 4096;
constexpr int32_t MAX_HANDLES = 4096;
// A stream that has handled this many whole buffers is a large file: it gets a
// helper thread, whose start no longer shows beside the file's transfers.
constexpr int32_t BUFFERS_BEFORE_HELPER = 2;

enum class Mode { Empty, Reading, Writing };

// What the helper does with its buffer: reads the bytes after the buffer in
// hand, or writes a full buffer while the stream fills the other one.
enum class Ahead { None, ReadPosted, ReadDone, WritePosted };

struct Stream {
    int fd;
    bool append;       // O_APPEND: every write goes to the end, unbuffered
    bool writeThrough; // no space reservation available: unbuffered writes
    int64_t position;
    Mode mode;
    int64_t bufferStart; // file offset of buffer[0]
    int32_t bufferLength;
    bool bufferHasEnd;       // the fill stopped at the end of the file
    uint32_t fillGeneration; // g_writes when the buffer was filled
    int64_t reservedTo;      // space reserved up to this offset; 0 when none was
    // The buffer in hand and the helper's: storage, and a second buffer
    // allocated with the helper, in either order after swaps.
    uint8_t* buffer;
    uint8_t* other;
    IoHelper* helper;     // started once the file proves large
    bool helperRefused;   // no thread could be had: transfers stay in hand
    int32_t wholeBuffers; // buffers filled or written whole so far
    // The helper's transfer. While one is posted, only the helper touches
    // these fields and its buffer.
    int64_t otherStart;
    int32_t otherLength;      // the bytes to write behind, or what the read ahead got
    uint32_t otherGeneration; // g_writes when the read ahead was posted
    Ahead ahead;
    uint8_t storage[BUFFER_SIZE];
};

std::atomic<Stream*> g_streams[MAX_HANDLES];
// Counts the times bytes went to a file through any handle: a buffer that
// holds the end of its file serves reads past its end only while nothing was
// written since the fill.
std::atomic<uint32_t> g_writes{0};
// A plain platform lock: the stand-in needs nothing of the C++ runtime.
osf::Lock g_openClose;

// The module's reads are a line or two long: a call into the C library for
// such a copy costs more than the copy itself.
#if defined(__i386__) || defined(__x86_64__)
__attribute__((target("sse2"))) inline void copy16(uint8_t* to, const uint8_t* from) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}

__attribute__((target("sse2"))) void copyShortSse2(uint8_t* to, const uint8_t* from, int32_t n) {
    if (n < 16) {
        for (int32_t i = 0; i < n; ++i)
            to[i] = from[i];
        return;
    }
    // The last block may overlap the one before it.
    const int32_t last = n - 16;
    if (n > 240 && n <= 256) {
        // The module's line reads: 255 bytes, in straight-line code.
        for (int32_t i = 0; i < 240; i += 16)
            copy16(to + i, from + i);
        copy16(to + last, from + last);
        return;
    }
    int32_t i = 0;
    for (; i < last; i += 16)
        copy16(to + i, from + i);
    copy16(to + last, from + last);
}

// Asked at the first short copy, not at load: a CPUID costs microseconds in a
// virtual machine, and most processes that load the stand-in never read.
// 0 not asked yet, 1 no SSE2, 2 SSE2.
std::atomic<int> g_sse2{0};

inline bool hasSse2() {
    int known = g_sse2.load(std::memory_order_relaxed);
    if (known == 0) {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        const bool sse2 = __get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0 && (edx & bit_SSE2) != 0;
        known = sse2 ? 2 : 1;
        g_sse2.store(known, std::memory_order_relaxed);
    }
    return known == 2;
}
#endif

inline void copyBytes(void* to, const uint8_t* from, int32_t n) {
#if defined(__i386__) || defined(__x86_64__)
    if (n <= 512 && hasSse2()) {
        copyShortSse2(static_cast<uint8_t*>(to), from, n);
        return;
    }
#endif
    memcpy(to, from, static_cast<size_t>(n));
}

// Serves a read of count > 0 bytes from the buffer in hand of a reading
// stream when it holds them, or the rest of the file when the buffer holds
// its end and nothing was written since the fill; -1 when it cannot.
inline int32_t readInHand(Stream* s, void* out, int32_t count) {
    // Within the buffer all sizes are below 64 KiB: 32-bit arithmetic once
    // the position is known to be in it.
    const uint64_t at64 = static_cast<uint64_t>(s->position - s->bufferStart);
    if ((at64 >> 32) != 0 || static_cast<uint32_t>(at64) > static_cast<uint32_t>(s->bufferLength))
        return -1;
    const int32_t at = static_cast<int32_t>(at64);
    const int32_t left = s->bufferLength - at;
    int32_t n = count;
    if (count > left) {
        // Near the end of a file the buffer already holds all there is.
        if (!s->bufferHasEnd || s->fillGeneration != g_writes.load(std::memory_order_acquire))
            return -1;
        n = left;
    }
    copyBytes(out, s->buffer + at, n);
    s->position += n;
    return n;
}

Stream* find(int32_t handle) {
    if (handle < 0 || handle >= MAX_HANDLES) return nullptr;
    return g_streams[handle].load(std::memory_order_acquire);
}

// Counted after the bytes are in the file: a reader that filled its buffer
// before then sees another count and reads again.
void countWrite() {
    g_writes.fetch_add(1, std::memory_order_acq_rel);
}

bool writeAll(int fd, const uint8_t* p, int64_t at, int32_t count, int32_t* written) {
    *written = 0;
    bool ok = true;
    while (*written < count) {
        const int32_t put = osf::writeAt(fd, p + *written, count - *written, at + *written);
        if (put <= 0) {
            ok = false;
            break;
        }
        *written += put;
    }
    countWrite();
    return ok;
}

int32_t readAheadTask(void* context) {
    Stream* s = static_cast<Stream*>(context);
    return osf::readAt(s->fd, s->other, BUFFER_SIZE, s->otherStart);
}

int32_t writeBehindTask(void* context) {
    Stream* s = static_cast<Stream*>(context);
    int32_t written = 0;
    return writeAll(s->fd, s->other, s->otherStart, s->otherLength, &written) ? written : -1;
}

// Waits for the helper's transfer; false when a write behind failed, which
// the call that waits reports, as a buffered write's failure is reported by
// the flush that meets it.
bool settle(Stream* s) {
    if (s->ahead == Ahead::ReadPosted) {
        s->otherLength = ioHelperWait(s->helper);
        s->ahead = Ahead::ReadDone;
    } else if (s->ahead == Ahead::WritePosted) {
        s->ahead = Ahead::None;
        return ioHelperWait(s->helper) >= 0;
    }
    return true;
}

// The read ahead follows the buffer in hand; it goes with it.
void forgetReadAhead(Stream* s) {
    settle(s);
    s->ahead = Ahead::None;
}

// The helper and its buffer, once the stream has handled enough whole buffers.
bool haveHelper(Stream* s) {
    if (s->helper != nullptr) return true;
    if (s->helperRefused || ++s->wholeBuffers < BUFFERS_BEFORE_HELPER) return false;
    // The helper first: where there is none (Windows), no buffer is taken for it.
    s->helper = ioHelperStart();
    s->other = s->helper != nullptr ? static_cast<uint8_t*>(malloc(BUFFER_SIZE)) : nullptr;
    if (s->other == nullptr) {
        if (s->helper != nullptr) ioHelperStop(s->helper);
        s->helper = nullptr;
        s->helperRefused = true;
        return false;
    }
    return true;
}

void swapBuffers(Stream* s) {
    uint8_t* hand = s->buffer;
    s->buffer = s->other;
    s->other = hand;
}

// Writes out what is pending, a write behind first; false when the file took less.
bool flush(Stream* s) {
    const bool behind = settle(s);
    s->ahead = Ahead::None;
    if (s->mode != Mode::Writing) {
        s->mode = Mode::Empty;
        return behind;
    }
    int32_t written = 0;
    const bool ok = writeAll(s->fd, s->buffer, s->bufferStart, s->bufferLength, &written);
    s->mode = Mode::Empty;
    s->bufferLength = 0;
    return behind && ok;
}

// The buffer now in hand was last read by the helper, on another core. Taking
// its cache lines back in one pass, with stores that do not wait on each
// other, spares the writes that fill it from waiting line by line; a locked
// instruction of the caller's (the C library's allocator takes one once the
// process has a second thread) would otherwise wait for all of those first.
void claimLines(uint8_t* buffer) {
    volatile uint8_t* line = buffer;
    for (int32_t i = 0; i < BUFFER_SIZE; i += 64)
        line[i] = 0;
}

// A buffer the stream writes on from its end goes to the helper, once there
// is one, and the stream fills the other buffer meanwhile.
bool flushInOrder(Stream* s) {
    const bool inOrder =
        s->mode == Mode::Writing && s->position == s->bufferStart + s->bufferLength;
    if (!inOrder || !haveHelper(s)) return flush(s);
    const bool behind = settle(s);
    s->mode = Mode::Empty;
    if (!behind) {
        s->bufferLength = 0;
        return false;
    }
    swapBuffers(s);
    s->otherStart = s->bufferStart;
    s->otherLength = s->bufferLength;
    s->bufferLength = 0;
    s->ahead = Ahead::WritePosted;
    ioHelperPost(s->helper, writeBehindTask, s);
    claimLines(s->buffer);
    return true;
}

// Asks the helper for the bytes after the buffer in hand.
void postReadAhead(Stream* s) {
    if (s->bufferHasEnd || s->ahead != Ahead::None || !haveHelper(s)) return;
    s->otherStart = s->bufferStart + s->bufferLength;
    s->otherGeneration = g_writes.load(std::memory_order_acquire);
    s->ahead = Ahead::ReadPosted;
    ioHelperPost(s->helper, readAheadTask, s);
}

constexpr int32_t AHEAD_TAKEN = 0;
constexpr int32_t AHEAD_UNUSABLE = -1;

// Serves a read that runs past the buffer in hand from the read ahead. Answers
// the bytes read; AHEAD_TAKEN when the read starts in the read ahead, which is
// now the buffer in hand; AHEAD_UNUSABLE when it cannot serve (and is dropped).
int32_t readFromAhead(Stream* s, uint8_t* out, int32_t count) {
    settle(s);
    if (s->ahead != Ahead::ReadDone) return AHEAD_UNUSABLE;
    const int64_t aheadStart = s->otherStart;
    // Bytes written since it was posted may be missing from it, and it must
    // follow the buffer in hand.
    const bool usable = s->otherLength >= 0 &&
                        s->otherGeneration == g_writes.load(std::memory_order_acquire) &&
                        aheadStart == s->bufferStart + s->bufferLength &&
                        s->position >= s->bufferStart && s->position <= aheadStart + s->otherLength;
    if (!usable) {
        s->ahead = Ahead::None;
        return AHEAD_UNUSABLE;
    }
    if (s->position >= aheadStart) {
        // The read starts in it: it becomes the buffer in hand.
        swapBuffers(s);
        s->bufferStart = aheadStart;
        s->bufferLength = s->otherLength;
        s->bufferHasEnd = s->otherLength < BUFFER_SIZE;
        s->fillGeneration = s->otherGeneration;
        s->ahead = Ahead::None;
        postReadAhead(s);
        return AHEAD_TAKEN;
    }
    // The read begins in the buffer in hand and ends in the one ahead.
    const int32_t at = static_cast<int32_t>(s->position - s->bufferStart);
    const int32_t left = s->bufferLength - at;
    const int32_t rest = count - left < s->otherLength ? count - left : s->otherLength;
    copyBytes(out, s->buffer + at, left);
    copyBytes(out + left, s->other, rest);
    s->position += left + rest;
    return left + rest;
}

// Reserves space up to end, without changing the file's size.
bool reserve(Stream* s, int64_t end) {
    if (end <= s->reservedTo) return true;
    const int64_t reach = s->reservedTo < RESERVE_MOST ? s->reservedTo : RESERVE_MOST;
    // Never less than the block the end falls in: space comes in blocks anyway.
    const int64_t blockEnd = (end + RESERVE_BLOCK - 1) / RESERVE_BLOCK * RESERVE_BLOCK;
    const int64_t to = end + reach > blockEnd ? end + reach : blockEnd;
    const osf::Reserve r = osf::reserve(s->fd, s->reservedTo, to - s->reservedTo);
    if (r == osf::Reserve::Done) {
        s->reservedTo = to;
        return true;
    }
    if (r == osf::Reserve::Unsupported) s->writeThrough = true;
    return false;
}

bool reservedPastLastBlock(const Stream* s, const osf::Size& size) {
    const int64_t lastBlockEnd = (size.bytes + size.block - 1) / size.block * size.block;
    return s->reservedTo > lastBlockEnd;
}

int32_t readDirect(Stream* s, void* buffer, int32_t count) {
    const int32_t got = osf::readAt(s->fd, buffer, count, s->position);
    if (got < 0) return -1;
    s->position += got;
    return got;
}

// Handles the stream does not hold: on Windows, files opened in text mode,
// which the C runtime translates; on POSIX every handle is a stream.
#if defined(_WIN32)
int32_t closeUnbuffered(int32_t handle) {
    return _close(handle);
}
int32_t readUnbuffered(int32_t handle, void* buffer, int32_t count) {
    return _read(handle, buffer, static_cast<unsigned>(count));
}
int32_t seekUnbuffered(int32_t handle, int32_t offset, int32_t origin) {
    return _lseek(handle, offset, origin);
}
int32_t writeUnbuffered(int32_t handle, const void* bytes, int32_t count) {
    return _write(handle, bytes, static_cast<unsigned>(count));
}
#else
int32_t closeUnbuffered(int32_t) {
    return -1;
}
int32_t readUnbuffered(int32_t, void*, int32_t) {
    return -1;
}
int32_t seekUnbuffered(int32_t, int32_t, int32_t) {
    return -1;
}
int32_t writeUnbuffered(int32_t, const void*, int32_t) {
    return -1;
}
#endif

// Everything but a read the buffer in hand holds whole.
__attribute__((noinline)) int32_t readSlowly(int32_t handle, Stream* s, void* buffer,
                                             int32_t count) {
    if (count < 0) return -1;
    if (s == nullptr) return readUnbuffered(handle, buffer, count);
    if (s->mode == Mode::Writing && !flush(s)) return -1;
    if (count == 0) return 0;
    while (s->mode == Mode::Reading) {
        const int32_t inHand = readInHand(s, buffer, count);
        if (inHand >= 0) return inHand;
        // The read ahead holds one buffer: it serves reads shorter than that.
        if (s->ahead == Ahead::None || count >= BUFFER_SIZE) break;
        const int32_t n = readFromAhead(s, static_cast<uint8_t*>(buffer), count);
        if (n == AHEAD_UNUSABLE) break;
        if (n != AHEAD_TAKEN) return n;
    }
    forgetReadAhead(s);
    if (count >= BUFFER_SIZE) {
        s->mode = Mode::Empty;
        return readDirect(s, buffer, count);
    }
    // Refill from the position; a short fill means the file ends there.
    const uint32_t generation = g_writes.load(std::memory_order_acquire);
    const int32_t got = osf::readAt(s->fd, s->buffer, BUFFER_SIZE, s->position);
    if (got < 0) {
        s->mode = Mode::Empty;
        return -1;
    }
    s->mode = Mode::Reading;
    s->bufferStart = s->position;
    s->bufferLength = static_cast<int32_t>(got);
    s->bufferHasEnd = got < BUFFER_SIZE;
    s->fillGeneration = generation;
    const int32_t n = count < s->bufferLength ? count : s->bufferLength;
    memcpy(buffer, s->buffer, static_cast<size_t>(n));
    s->position += n;
    postReadAhead(s);
    return n;
}

// Every other seek.
__attribute__((noinline)) int32_t seekSlowly(int32_t handle, Stream* s, int32_t offset,
                                             int32_t origin) {
    if (s == nullptr) return seekUnbuffered(handle, offset, origin);
    int64_t base;
    if (origin == SEEK_SET) {
        base = 0;
    } else if (origin == SEEK_CUR) {
        base = s->position;
    } else if (origin == SEEK_END) {
        // A write behind is posted only from a stream that goes on writing.
        if (s->mode == Mode::Writing && !flush(s)) return -1;
        osf::Size size;
        if (!osf::size(s->fd, &size)) return -1;
        base = size.bytes;
    } else {
        return -1;
    }
    const int64_t target = base + offset;
    if (target < 0 || target > INT32_MAX) return -1; // the position stays
    s->position = target;
    return static_cast<int32_t>(target);
}

} // namespace

int32_t streamAdopt(int fd, bool append) {
    if (fd < 0) return -1;
    Stream* s = fd < MAX_HANDLES ? static_cast<Stream*>(malloc(sizeof(Stream))) : nullptr;
    if (s == nullptr) {
#if defined(_WIN32)
        return fd; // the C runtime serves it unbuffered
#else
        osf::close(fd);
        return -1;
#endif
    }
    s->fd = fd;
    s->append = append;
    s->writeThrough = s->append;
    s->position = 0;
    s->mode = Mode::Empty;
    s->bufferStart = 0;
    s->bufferLength = 0;
    s->bufferHasEnd = false;
    s->fillGeneration = 0;
    // Reserving over blocks the file already has changes nothing, so the
    // reservation may start at 0 without asking for the size.
    s->reservedTo = 0;
    s->buffer = s->storage;
    s->other = nullptr;
    s->helper = nullptr;
    s->helperRefused = false;
    s->wholeBuffers = 0;
    s->otherStart = 0;
    s->otherLength = 0;
    s->otherGeneration = 0;
    s->ahead = Ahead::None;
    g_openClose.acquire();
    g_streams[fd].store(s, std::memory_order_release);
    g_openClose.release();
    return fd;
}

extern "C" {

VELKOR_EXPORT int32_t VELKOR_CALL krnClose(int32_t handle) {
    Stream* s = find(handle);
    if (s == nullptr) return closeUnbuffered(handle);
    const bool flushed = flush(s);
    // Give back the space reserved past the block that holds the end of the file.
    osf::Size size;
    if (s->reservedTo > 0 && osf::size(s->fd, &size) && reservedPastLastBlock(s, size)) {
        osf::truncateTo(s->fd, size.bytes);
    }
    g_openClose.acquire();
    g_streams[handle].store(nullptr, std::memory_order_release);
    g_openClose.release();
    if (s->helper != nullptr) ioHelperStop(s->helper);
    const int closed = osf::close(s->fd);
    free(s->buffer == s->storage ? s->other : s->buffer);
    free(s);
    return flushed && closed == 0 ? 0 : -1;
}

VELKOR_EXPORT int32_t VELKOR_CALL krnRead(int32_t handle, void* buffer, int32_t count) {
    Stream* s = find(handle);
    // The module's line reads: served from the buffer in hand, with no call
    // beyond the copy.
    if (s != nullptr && s->mode == Mode::Reading && count > 0) {
        const int32_t n = readInHand(s, buffer, count);
        if (n >= 0) return n;
    }
    return readSlowly(handle, s, buffer, count);
}

VELKOR_EXPORT int32_t VELKOR_CALL krnSeek(int32_t handle, int32_t offset, int32_t origin) {
    Stream* s = find(handle);
    // The module's two seeks a line: go to a place, and where am I.
    if (s != nullptr) {
        if (origin == SEEK_SET && offset >= 0) {
            s->position = offset;
            return offset;
        }
        if (origin == SEEK_CUR && offset == 0 && s->position <= INT32_MAX) {
            return static_cast<int32_t>(s->position);
        }
    }
    return seekSlowly(handle, s, offset, origin);
}

VELKOR_EXPORT int32_t VELKOR_CALL krnWrite(int32_t handle, const void* bytes, int32_t count) {
    if (count < 0) return -1;
    Stream* s = find(handle);
    if (s == nullptr) return writeUnbuffered(handle, bytes, count);
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    // A read ahead is dropped by the flush below, before anything is written.
    if (s->mode == Mode::Reading) s->mode = Mode::Empty;
    if (s->position + count > INT32_MAX) return -1;

    const int64_t end = s->position + count;
    const bool buffered = !s->writeThrough && count < BUFFER_SIZE && reserve(s, end);
    if (!buffered) {
        // Unbuffered: what the file takes is what the call answers.
        if (!flush(s)) return -1;
        if (s->append) {
            const int32_t put = osf::append(s->fd, p, count);
            countWrite();
            if (put < 0) return -1;
            osf::Size size;
            s->position = osf::size(s->fd, &size) ? size.bytes : s->position + put;
            return put;
        }
        int32_t written = 0;
        writeAll(s->fd, p, s->position, count, &written);
        s->position += written;
        return written > 0 || count == 0 ? written : -1;
    }
    const bool continues = s->mode == Mode::Writing &&
                           s->position == s->bufferStart + s->bufferLength &&
                           s->bufferLength + count <= BUFFER_SIZE;
    if (!continues) {
        if (!flushInOrder(s)) return -1;
        s->mode = Mode::Writing;
        s->bufferStart = s->position;
        s->bufferLength = 0;
    }
    memcpy(s->buffer + s->bufferLength, p, static_cast<size_t>(count));
    s->bufferLength += count;
    s->position = end;
    return count;
}

} // extern "C"
