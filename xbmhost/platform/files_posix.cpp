/*
 * Wraps the POSIX file calls so that each turns errno into a SystemError at the point of failure,
 * before a later call can change it. Functions that open a descriptor for themselves close it on
 * every path; createExclusive and openStream hand an open stream to the caller instead.
 */
#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

SystemError none() {
    return SystemError();
}

} // namespace

std::string nativeReason(unsigned long code) {
    return "error " + std::to_string(code);
}

SystemError createExclusive(const std::string& name, FILE** stream) {
    const int fd = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return lastErrnoError();
    *stream = fdopen(fd, "wb");
    if (*stream != nullptr) return none();
    // Saved first, since close and unlink may change errno. The file removed is the one this call
    // has just created, so a later try does not meet EEXIST.
    const SystemError e = lastErrnoError();
    close(fd);
    unlink(name.c_str());
    return e;
}

SystemError openStream(const std::string& name, const char* mode, FILE** stream) {
    *stream = fopen(name.c_str(), mode);
    return *stream != nullptr ? none() : lastErrnoError();
}

SystemError checkReadable(const std::string& name) {
    // O_NONBLOCK: a FIFO opens at once, and no writer is kept waiting on a
    // reader that leaves again.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return lastErrnoError();
    struct stat st;
    SystemError e;
    if (fstat(fd, &st) != 0) {
        e = lastErrnoError();
    } else if (S_ISDIR(st.st_mode)) {
        e = errnoError(EISDIR);
    }
    close(fd);
    return e;
}

SystemError syncStream(FILE* stream) {
    // EINVAL: a file that cannot be synced (a pipe, some file systems).
    if (fsync(fileno(stream)) == 0 || errno == EINVAL) return none();
    return lastErrnoError();
}

// Leaves *got at 0 on a failure to open, seek or read. An empty file succeeds with *got 0.
SystemError readTail(const std::string& name, size_t n, bool sync, char* tail, size_t* got) {
    *got = 0;
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return lastErrnoError();
    SystemError e;
    const off_t end = lseek(fd, 0, SEEK_END);
    // The smaller of the file's size and n: a 5-byte file with n 16 gives want 5 and a seek to
    // offset 0, not before the start.
    const size_t want = end < 0 ? 0 : static_cast<size_t>(end) < n ? static_cast<size_t>(end) : n;
    if (end < 0 || lseek(fd, end - static_cast<off_t>(want), SEEK_SET) < 0) {
        e = lastErrnoError();
    } else {
        const ssize_t r = read(fd, tail, want);
        if (r < 0) {
            e = lastErrnoError();
        } else {
            *got = static_cast<size_t>(r);
        }
    }
    // Synced only after a good read, so that an earlier error is not overwritten.
    if (!failed(e) && sync && fsync(fd) != 0 && errno != EINVAL) e = lastErrnoError();
    close(fd);
    return e;
}

SystemError makePrivateFolder(const std::string& name) {
    return mkdir(name.c_str(), 0700) == 0 ? none() : lastErrnoError();
}

SystemError removeFolder(const std::string& name) {
    return rmdir(name.c_str()) == 0 ? none() : lastErrnoError();
}

SystemError removeFile(const std::string& name) {
    return unlink(name.c_str()) == 0 ? none() : lastErrnoError();
}

// rename does not copy: names on different file systems fail with EXDEV.
SystemError renameOver(const std::string& from, const std::string& to) {
    return rename(from.c_str(), to.c_str()) == 0 ? none() : lastErrnoError();
}
