#include "safe_output.h"

#include <atomic>

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <direct.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "file_names.h"

namespace {

#if !defined(_WIN32)
mode_t g_creationMask = 022;
#endif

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

// New files get what the process would give them, or the mode of the file
// they replace.
void matchMode(const std::string& target, const std::string& replacement) {
#if !defined(_WIN32)
    struct stat existing;
    const mode_t mode = stat(target.c_str(), &existing) == 0 ? (existing.st_mode & 07777)
                                                             : (0666 & ~g_creationMask);
    chmod(replacement.c_str(), mode);
#else
    (void)target;
    (void)replacement;
#endif
}

void removeFolder(const std::string& folder) {
#if defined(_WIN32)
    _rmdir(folder.c_str());
#else
    rmdir(folder.c_str());
#endif
}

bool moveOver(const std::string& from, const std::string& to) {
#if defined(_WIN32)
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return rename(from.c_str(), to.c_str()) == 0;
#endif
}

} // namespace

void safeOutputSetUp() {
#if !defined(_WIN32)
    g_creationMask = umask(022);
    umask(g_creationMask);
#endif
}

bool safeOutputOpen(const std::string& target, SafeOutput* out) {
    out->target = target;
    out->temporary.clear();
    out->folder.clear();
    if (target == "-") {
        out->file = stdout;
        return true;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = candidateBeside(target, "new");
#if defined(_WIN32)
        const int fd =
            _open(name.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
        const int fd = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY, 0600);
#endif
        if (fd < 0) {
            if (errno == EEXIST) continue;
            return false;
        }
#if defined(_WIN32)
        out->file = _fdopen(fd, "wb");
        if (out->file == nullptr) _close(fd);
#else
        out->file = fdopen(fd, "wb");
        if (out->file == nullptr) close(fd);
#endif
        if (out->file == nullptr) {
            remove(name.c_str());
            return false;
        }
        out->temporary = name;
        return true;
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
    const bool closed = fclose(out->file) == 0 && flushed;
    out->file = nullptr;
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
        remove(out->temporary.c_str());
    }
    out->file = nullptr;
}

bool safeStagingBegin(const std::string& target, SafeOutput* out) {
    out->target = target;
    out->file = nullptr;
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string folder = candidateBeside(target, "dir");
#if defined(_WIN32)
        const int made = _mkdir(folder.c_str());
#else
        const int made = mkdir(folder.c_str(), 0700);
#endif
        if (made != 0) {
            if (errno == EEXIST) continue;
            return false;
        }
        out->folder = folder;
        out->temporary = folder + "/" + baseName(target);
        return true;
    }
    return false;
}

bool safeStagingCommit(SafeOutput* out) {
    matchMode(out->target, out->temporary);
    const bool moved = moveOver(out->temporary, out->target);
    if (!moved) remove(out->temporary.c_str());
    removeFolder(out->folder);
    return moved;
}

void safeStagingAbandon(SafeOutput* out) {
    remove(out->temporary.c_str());
    removeFolder(out->folder);
}
