#include "safe_output.h"

#include <atomic>
#include <new>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "file_names.h"
#include "velkor32.h"
#include "write_behind.h"

namespace {

std::atomic<unsigned> g_sequence{0};

// A name beside target that no one else uses: folder/.BASE.xbmhost-PID-N.
std::string candidateBeside(const std::string& target, const char* what) {
    char suffix[64];
#if defined(_WIN32)
    const unsigned pid = static_cast<unsigned>(_getpid());
#else
    const unsigned pid = static_cast<unsigned>(getpid());
#endif
    snprintf(suffix, sizeof suffix, ".xbmhost-%s-%u-%u", what, pid, g_sequence.fetch_add(1));
    const std::string folder = folderOf(target);
    return folder + "." + baseName(target) + suffix;
}

// A new file keeps the mode the process gives new files; one that replaces a
// file takes that file's mode. Mostly the two agree already, and a change of
// mode would cost the filesystem a journalled write.
void matchMode(const std::string& target, const std::string& replacement) {
#if !defined(_WIN32)
    struct stat existing, made;
    if (stat(target.c_str(), &existing) != 0) return;
    const mode_t wanted = existing.st_mode & 07777;
    if (stat(replacement.c_str(), &made) == 0 && (made.st_mode & 07777) == wanted) return;
    chmod(replacement.c_str(), wanted);
#else
    (void)target;
    (void)replacement;
#endif
}

// A name already in the folder is left alone without asking to create it: an
// exclusive create takes the folder's lock even when it fails, and a batch of
// replacements would wait on that lock once more per file. A name that comes
// or goes in between is still caught by the exclusive create or the rename.
bool nameTaken(const std::string& name) {
#if defined(_WIN32)
    (void)name;
    return false;
#else
    struct stat st;
    return lstat(name.c_str(), &st) == 0;
#endif
}

// Creates name only if nothing is there yet; -1 when it cannot (errno says why).
int createExclusive(const std::string& name) {
#if defined(_WIN32)
    return _open(name.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    return open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0666);
#endif
}

// A stream on a file made for it; false with errno EEXIST when name is taken.
bool openExclusive(const std::string& name, FILE** file) {
    const int fd = createExclusive(name);
    if (fd < 0) return false;
#if defined(_WIN32)
    *file = _fdopen(fd, "wb");
    if (*file == nullptr) _close(fd);
#else
    *file = fdopen(fd, "wb");
    if (*file == nullptr) close(fd);
#endif
    if (*file != nullptr) return true;
    remove(name.c_str());
    errno = ENOMEM;
    return false;
}

void closeDescriptor(int fd) {
#if defined(_WIN32)
    _close(fd);
#else
    close(fd);
#endif
}

// A small file about to replace another is sent towards the disk first. The
// filesystem (ext4) does the same inside the rename, so that a crash cannot
// leave the name with an empty file; done here, outside the folder's lock,
// the conversions of a batch do it side by side instead of one at a time.
// Large files are left to the rename: there the early start measured slower.
constexpr off_t EARLY_WRITEBACK_MOST = 1 << 20;

void startWriteback(int fd) {
#if defined(__linux__)
    struct stat st;
    if (fstat(fd, &st) == 0 && st.st_size <= EARLY_WRITEBACK_MOST) {
        sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
#else
    (void)fd;
#endif
}

void startWriteback(const std::string& path) {
#if defined(__linux__)
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return;
    startWriteback(fd);
    close(fd);
#else
    (void)path;
#endif
}

// The stand-in kernel's name mapping: linked in on Linux, looked up in the
// VELKOR32.dll the program imports on Windows.
int32_t redirectOpen(const char* name, const char* actual) {
#if defined(_WIN32)
    typedef int32_t (*RedirectFunction)(const char*, const char*);
    const HMODULE kernel = GetModuleHandleA("VELKOR32.dll");
    const FARPROC found =
        kernel != nullptr ? GetProcAddress(kernel, "velkorRedirectOpen") : nullptr;
    if (found == nullptr) return -1;
    RedirectFunction function;
    memcpy(&function, &found, sizeof function);
    return function(name, actual);
#else
    return velkorRedirectOpen(name, actual);
#endif
}

void endRedirect(SafeOutput* out) {
    if (out->redirectedName.empty()) return;
    redirectOpen(out->redirectedName.c_str(), nullptr);
    out->redirectedName.clear();
}

bool moveOver(const std::string& from, const std::string& to) {
#if defined(_WIN32)
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return rename(from.c_str(), to.c_str()) == 0;
#endif
}

// Rows of a large picture arrive by the thousand: they are written 64 KiB at a
// time, not in the C library's 4 KiB.
constexpr size_t OUTPUT_BUFFER = 64 * 1024;

// Above this an output is written by a thread of its own, whose start then
// costs nothing beside the writing.
constexpr int64_t WRITE_BEHIND_LEAST = 1 << 20;

} // namespace

void safeOutputExpect(SafeOutput* out, int64_t bytes) {
    if (out->file == nullptr || out->file == stdout || bytes <= BUFSIZ) return;
#if !defined(_WIN32)
    if (bytes > WRITE_BEHIND_LEAST) {
        // Nothing is written yet: the stream is exchanged for one over a copy
        // of its descriptor. A replacement starts on its way to the disk piece
        // by piece, which the rename over the old file would otherwise do.
        const int fd = dup(fileno(out->file));
        FILE* behind = fd >= 0 ? writeBehindOpen(fd, !out->direct) : nullptr;
        if (behind != nullptr) {
            fclose(out->file);
            out->file = behind;
            return;
        }
        if (fd >= 0) closeDescriptor(fd);
    }
#endif
    out->buffer.reset(new (std::nothrow) char[OUTPUT_BUFFER]);
    if (out->buffer) setvbuf(out->file, out->buffer.get(), _IOFBF, OUTPUT_BUFFER);
}

bool safeOutputOpen(const std::string& target, SafeOutput* out) {
    out->target = target;
    out->temporary.clear();
    out->direct = false;
    if (target == "-") {
        out->file = stdout;
        return true;
    }
    const bool taken = nameTaken(target);
    if (!taken && openExclusive(target, &out->file)) {
        out->direct = true;
        return true;
    }
    if (!taken && errno != EEXIST) return false;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = candidateBeside(target, "new");
        if (openExclusive(name, &out->file)) {
            out->temporary = name;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

bool safeOutputCommit(SafeOutput* out) {
    if (out->file == stdout) {
        out->file = nullptr;
        return fflush(stdout) == 0;
    }
    // Flushed and checked before closing: not every C runtime reports a failed
    // final write from fclose.
    const bool flushed = fflush(out->file) == 0 && ferror(out->file) == 0;
    if (flushed && !out->direct && out->earlyWriteback) startWriteback(fileno(out->file));
    const bool closed = fclose(out->file) == 0 && flushed;
    out->file = nullptr;
    if (out->direct) {
        if (!closed) remove(out->target.c_str());
        return closed;
    }
    if (closed) matchMode(out->target, out->temporary);
    if (closed && moveOver(out->temporary, out->target)) return true;
    remove(out->temporary.c_str());
    return false;
}

void safeOutputAbandon(SafeOutput* out) {
    if (out->file == nullptr) return;
    if (out->file == stdout) {
        fflush(stdout);
    } else {
        fclose(out->file);
        remove(out->direct ? out->target.c_str() : out->temporary.c_str());
    }
    out->file = nullptr;
}

bool safeStagingBegin(const std::string& target, SafeOutput* out) {
    out->target = target;
    out->file = nullptr;
    out->redirectedName.clear();
    out->direct = false;
    // A new target is claimed at once and written in place.
    const bool taken = nameTaken(target);
    const int fd = taken ? -1 : createExclusive(target);
    if (fd >= 0) {
        closeDescriptor(fd);
        out->direct = true;
        out->temporary = target;
        return true;
    }
    if (!taken && errno != EEXIST) return false;
    // A temporary beside the target, which the stand-in kernel opens whenever
    // the writer opens the target's own name (see safeStagingRedirect).
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string temporary = candidateBeside(target, "new");
        const int made = createExclusive(temporary);
        if (made < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        closeDescriptor(made);
        out->temporary = temporary;
        return true;
    }
    return false;
}

bool safeStagingRedirect(SafeOutput* out, const std::string& writerName) {
    if (out->direct) return true;
    if (redirectOpen(writerName.c_str(), out->temporary.c_str()) != 0) return false;
    out->redirectedName = writerName;
    return true;
}

bool safeStagingCommit(SafeOutput* out) {
    if (out->direct) return true;
    endRedirect(out);
    matchMode(out->target, out->temporary);
    if (out->earlyWriteback) startWriteback(out->temporary);
    const bool moved = moveOver(out->temporary, out->target);
    if (!moved) remove(out->temporary.c_str());
    return moved;
}

void safeStagingAbandon(SafeOutput* out) {
    endRedirect(out);
    remove(out->temporary.c_str());
}
