// The few platform calls the stand-in kernel makes: POSIX, or the Windows C
// runtime's low-level file calls. Each answers as its platform's call does,
// with errno set on failure; positions are 64-bit.
#pragma once

#include <errno.h>
#include <stdint.h>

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

// A call that a signal interrupts is not retried: it fails with EINTR, as the
// system's own does. A host that wants such calls restarted installs its
// handlers with SA_RESTART; one that installs them without it (as the example
// host does, to stop on the first signal) gets its blocking reads, writes and
// opens back at once.

// Opens name with flags already in the platform's terms; -1 on failure.
inline int open(const char* name, int flags, int permissions) {
#if defined(_WIN32)
    return ::_open(name, flags, permissions);
#else
    return ::open(name, flags, permissions);
#endif
}

// Moves the descriptor; the new position, or -1.
inline int64_t seek(int fd, int64_t offset, int origin) {
#if defined(_WIN32)
    return _lseeki64(fd, offset, origin);
#else
    return ::lseek(fd, static_cast<off_t>(offset), origin);
#endif
}

// Bytes read (fewer than asked only at the end of the data), 0 at the end, -1 on error.
inline int32_t read(int fd, void* buffer, int32_t count) {
#if defined(_WIN32)
    return ::_read(fd, buffer, static_cast<unsigned>(count));
#else
    return static_cast<int32_t>(::read(fd, buffer, static_cast<size_t>(count)));
#endif
}

// Bytes written, perhaps fewer than asked; -1 on error.
inline int32_t write(int fd, const void* bytes, int32_t count) {
#if defined(_WIN32)
    return ::_write(fd, bytes, static_cast<unsigned>(count));
#else
    return static_cast<int32_t>(::write(fd, bytes, static_cast<size_t>(count)));
#endif
}

inline int close(int fd) {
#if defined(_WIN32)
    return ::_close(fd);
#else
    return ::close(fd);
#endif
}

// The one lock type of the kernel: it guards the handle and colour tables.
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
