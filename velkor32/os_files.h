// The few file calls the buffered stream makes, over POSIX or the Windows C
// runtime. Positions are 64-bit; each call answers as its platform's does.
#pragma once

#include <errno.h>
#include <stdint.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <stdio.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>
#endif

namespace osf {

// Bytes read at `at`, 0 at the end, -1 on error.
inline int32_t readAt(int fd, void* buffer, int32_t count, int64_t at) {
#if defined(_WIN32)
    if (_lseeki64(fd, at, SEEK_SET) < 0) return -1;
    return _read(fd, buffer, static_cast<unsigned>(count));
#else
    ssize_t got;
    do {
        got = pread(fd, buffer, static_cast<size_t>(count), static_cast<off_t>(at));
    } while (got < 0 && errno == EINTR);
    return static_cast<int32_t>(got);
#endif
}

// Bytes written at `at` (some, not always all), -1 on error.
inline int32_t writeAt(int fd, const void* bytes, int32_t count, int64_t at) {
#if defined(_WIN32)
    if (_lseeki64(fd, at, SEEK_SET) < 0) return -1;
    return _write(fd, bytes, static_cast<unsigned>(count));
#else
    ssize_t put;
    do {
        put = pwrite(fd, bytes, static_cast<size_t>(count), static_cast<off_t>(at));
    } while (put < 0 && errno == EINTR);
    return static_cast<int32_t>(put);
#endif
}

// A write to a file opened for appending: it goes to the end.
inline int32_t append(int fd, const void* bytes, int32_t count) {
#if defined(_WIN32)
    return _write(fd, bytes, static_cast<unsigned>(count));
#else
    return static_cast<int32_t>(write(fd, bytes, static_cast<size_t>(count)));
#endif
}

struct Size {
    int64_t bytes;
    int64_t block; // the unit space is given in
};

inline bool size(int fd, Size* out) {
#if defined(_WIN32)
    struct _stati64 st;
    if (_fstati64(fd, &st) != 0) return false;
    out->bytes = st.st_size;
    out->block = 4096;
#else
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    out->bytes = st.st_size;
    out->block = st.st_blksize > 0 ? st.st_blksize : 4096;
#endif
    return true;
}

enum class Reserve { Done, NoSpace, Unsupported };

// Space for [from, from + length) without changing the file's size.
inline Reserve reserve(int fd, int64_t from, int64_t length) {
#if defined(_WIN32)
    (void)fd;
    (void)from;
    (void)length;
    return Reserve::Unsupported;
#else
    if (fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(from), static_cast<off_t>(length)) ==
        0) {
        return Reserve::Done;
    }
    return errno == ENOSPC || errno == EFBIG ? Reserve::NoSpace : Reserve::Unsupported;
#endif
}

// Gives back space reserved past size.
inline void truncateTo(int fd, int64_t size) {
#if defined(_WIN32)
    _chsize_s(fd, size);
#else
    while (ftruncate(fd, static_cast<off_t>(size)) != 0 && errno == EINTR) {
    }
#endif
}

inline int close(int fd) {
#if defined(_WIN32)
    return _close(fd);
#else
    return ::close(fd);
#endif
}

// A lock for opening and closing handles, which nothing else contends for.
class Lock {
  public:
    void acquire() {
#if defined(_WIN32)
        AcquireSRWLockExclusive(&lock_);
#else
        pthread_mutex_lock(&lock_);
#endif
    }
    void release() {
#if defined(_WIN32)
        ReleaseSRWLockExclusive(&lock_);
#else
        pthread_mutex_unlock(&lock_);
#endif
    }

  private:
#if defined(_WIN32)
    SRWLOCK lock_ = SRWLOCK_INIT;
#else
    pthread_mutex_t lock_ = PTHREAD_MUTEX_INITIALIZER;
#endif
};

} // namespace osf
