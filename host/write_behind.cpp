#include "write_behind.h"

#if defined(__GLIBC__)

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <string.h>
#include <unistd.h>

#include <new>

namespace {

// The stream's own buffer; the helper holds one more while it writes.
constexpr size_t PIECE = 64 * 1024;

struct Behind {
    int fd = -1;
    bool startWriteback = false;
    off_t written = 0;  // where the next piece goes
    size_t pending = 0; // bytes in piece for the helper; 0 when it is idle
    bool failed = false;
    bool closing = false;
    pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
    pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
    pthread_t helper;
    char stream[PIECE]; // the stream's buffer
    char piece[PIECE];  // the helper's
};

bool writeAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        const ssize_t put = write(fd, p, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        p += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

void* run(void* arg) {
    Behind* b = static_cast<Behind*>(arg);
    pthread_mutex_lock(&b->lock);
    for (;;) {
        while (b->pending == 0 && !b->closing)
            pthread_cond_wait(&b->changed, &b->lock);
        if (b->pending == 0) break;
        const size_t n = b->pending;
        const off_t at = b->written;
        pthread_mutex_unlock(&b->lock);
        const bool ok = writeAll(b->fd, b->piece, n);
        if (ok && b->startWriteback) {
            sync_file_range(b->fd, at, static_cast<off_t>(n), SYNC_FILE_RANGE_WRITE);
        }
        pthread_mutex_lock(&b->lock);
        if (!ok) b->failed = true;
        b->written = at + static_cast<off_t>(n);
        b->pending = 0;
        pthread_cond_broadcast(&b->changed);
    }
    pthread_mutex_unlock(&b->lock);
    return nullptr;
}

// With the lock held: waits until the helper is idle; false when a write it
// did failed.
bool idle(Behind* b) {
    while (b->pending > 0)
        pthread_cond_wait(&b->changed, &b->lock);
    return !b->failed;
}

ssize_t writeCookie(void* cookie, const char* data, size_t size) {
    Behind* b = static_cast<Behind*>(cookie);
    pthread_mutex_lock(&b->lock);
    if (!idle(b)) {
        pthread_mutex_unlock(&b->lock);
        errno = EIO;
        return -1;
    }
    if (size > PIECE) {
        // Larger than a piece: written here, after what is already out.
        const bool ok = writeAll(b->fd, data, size);
        if (ok) b->written += static_cast<off_t>(size);
        pthread_mutex_unlock(&b->lock);
        return ok ? static_cast<ssize_t>(size) : -1;
    }
    memcpy(b->piece, data, size);
    b->pending = size;
    pthread_cond_broadcast(&b->changed);
    pthread_mutex_unlock(&b->lock);
    return static_cast<ssize_t>(size);
}

void stopHelper(Behind* b) {
    pthread_mutex_lock(&b->lock);
    b->closing = true;
    pthread_cond_broadcast(&b->changed);
    pthread_mutex_unlock(&b->lock);
    pthread_join(b->helper, nullptr);
}

int closeCookie(void* cookie) {
    Behind* b = static_cast<Behind*>(cookie);
    pthread_mutex_lock(&b->lock);
    bool ok = idle(b);
    pthread_mutex_unlock(&b->lock);
    stopHelper(b);
    ok = close(b->fd) == 0 && ok;
    delete b;
    return ok ? 0 : -1;
}

} // namespace

FILE* writeBehindOpen(int fd, bool startWriteback) {
    Behind* b = new (std::nothrow) Behind();
    if (b == nullptr) return nullptr;
    b->fd = fd;
    b->startWriteback = startWriteback;
    b->written = lseek(fd, 0, SEEK_CUR);
    if (b->written < 0 || pthread_create(&b->helper, nullptr, run, b) != 0) {
        delete b;
        return nullptr;
    }
    cookie_io_functions_t io;
    memset(&io, 0, sizeof io);
    io.write = writeCookie;
    io.close = closeCookie;
    FILE* f = fopencookie(b, "w", io);
    if (f == nullptr) {
        stopHelper(b);
        delete b;
        return nullptr;
    }
    // The stream's buffer is the size of a piece: each full one is handed over whole.
    setvbuf(f, b->stream, _IOFBF, PIECE);
    return f;
}

#else

FILE* writeBehindOpen(int, bool) {
    return nullptr;
}

#endif
