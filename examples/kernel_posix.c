/*
 * The six kernel operations for Linux, linked into the host program and
 * exported from it (-rdynamic, or ENABLE_EXPORTS in CMake): the module binds
 * them from the process when it is loaded. A handle is a file descriptor.
 *
 * The module passes the Windows C runtime's open values; this kernel turns
 * them into POSIX ones. Mode 0x80 (KRN_MODE_WRITE, which every save passes) is
 * _S_IWRITE there, a file its owner may read and write: here it is 0666, less
 * the process's umask (0644 under the usual 022). Passed on unchanged, 0x80
 * would be octal 0200, a file that nobody may read back.
 */
#define _POSIX_C_SOURCE 200809L /* open with O_CLOEXEC */
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "xbmfilter_kernel.h"

/* The module names folders with backslashes, as on Windows. */
#define NAME_CAPACITY 4096

int32_t krnOpen(const char* name, int32_t flags, int32_t mode) {
    char path[NAME_CAPACITY];
    const size_t length = name != NULL ? strlen(name) : 0;
    if (name == NULL || length >= sizeof path) return -1;
    for (size_t i = 0; i <= length; ++i)
        path[i] = name[i] == '\\' ? '/' : name[i];

    int posix = O_RDONLY;
    if (flags & KRN_OPEN_READ_WRITE)
        posix = O_RDWR;
    else if (flags & KRN_OPEN_WRITE_ONLY)
        posix = O_WRONLY;
    if (flags & KRN_OPEN_CREATE) posix |= O_CREAT;
    if (flags & KRN_OPEN_TRUNCATE) posix |= O_TRUNC;
    if (flags & KRN_OPEN_EXCLUSIVE) posix |= O_EXCL;
    /* KRN_OPEN_BINARY needs nothing: POSIX never translates line ends. */
    const mode_t permissions = (mode & KRN_MODE_WRITE) ? 0666 : 0444;
    int fd;
    do {
        fd = open(path, posix | O_CLOEXEC, permissions);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int32_t krnClose(int32_t handle) {
    return close(handle) == 0 ? 0 : -1;
}

int32_t krnRead(int32_t handle, void* buffer, int32_t count) {
    if (count < 0) return -1;
    int32_t done = 0;
    while (done < count) {
        const ssize_t n = read(handle, (char*)buffer + done, (size_t)(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break; /* the end of the file */
        done += (int32_t)n;
    }
    return done;
}

int32_t krnSeek(int32_t handle, int32_t offset, int32_t origin) {
    const int whence = origin == KRN_SEEK_CURRENT ? SEEK_CUR
                       : origin == KRN_SEEK_END   ? SEEK_END
                                                  : SEEK_SET;
    const off_t position = lseek(handle, (off_t)offset, whence);
    /* The module's positions are 32-bit: a larger one is a failure, not a wrap. */
    if (position < 0 || position > INT32_MAX) return -1;
    return (int32_t)position;
}

int32_t krnWrite(int32_t handle, const void* bytes, int32_t count) {
    if (count < 0) return -1;
    int32_t done = 0;
    while (done < count) {
        const ssize_t n = write(handle, (const char*)bytes + done, (size_t)(count - done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done > 0 ? done : -1; /* a full disk: the save fails */
        done += (int32_t)n;
    }
    return done;
}

/* This host keeps no palettes: the module stores the answer and never reads it. */
uint32_t krnMakeColourTable(const void* entries, int32_t count) {
    (void)entries;
    (void)count;
    return 1;
}
