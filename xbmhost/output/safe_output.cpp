#include "output/safe_output.h"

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

#include <new>

#include "base/file_names.h"

namespace {

// Rows of a large picture arrive by the thousand: they are written 64 KiB at a
// time rather than in the C library's few KiB.
constexpr size_t OUTPUT_BUFFER = 64 * 1024;

// Names beside one target tried before giving up: others may be left by
// processes that were killed, or be in use by another run.
constexpr int NAME_ATTEMPTS = 100;

unsigned processId() {
#if defined(_WIN32)
    return static_cast<unsigned>(_getpid());
#else
    return static_cast<unsigned>(getpid());
#endif
}

// A file name holds at most 255 bytes: the temporary keeps this much of the
// target's, so that a target with a name of any allowed length has one.
constexpr size_t TEMPORARY_BASE_MOST = 200;

// FOLDER/.BASE.xbmhost-tmp-PID, then -1, -2, ... for later attempts.
std::string temporaryBeside(const std::string& final, int attempt) {
    char suffix[48];
    if (attempt == 0) {
        snprintf(suffix, sizeof suffix, ".xbmhost-tmp-%u", processId());
    } else {
        snprintf(suffix, sizeof suffix, ".xbmhost-tmp-%u-%d", processId(), attempt);
    }
    return folderOf(final) + "." + baseName(final).substr(0, TEMPORARY_BASE_MOST) + suffix;
}

// Makes the first free name beside besideOf with make (an exclusive create,
// answering 0, or -1 with errno); the name made, or empty with errno set.
template <typename Make> std::string firstFreeBeside(const std::string& besideOf, Make make) {
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        const std::string name = temporaryBeside(besideOf, attempt);
        if (make(name) == 0) return name;
        if (errno != EEXIST) break;
    }
    return std::string();
}

// Decides how target is written: staged and renamed to *final, or directly.
bool classify(const std::string& target, OutputKind* kind, std::string* final,
              std::string* message) {
    *kind = OutputKind::Staged;
    *final = target;
#if defined(_WIN32)
    struct _stat64 st;
    if (_stat64(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        *message = cannotMessage(target, "create the file", errno);
        return false;
    }
    if ((st.st_mode & _S_IFMT) == _S_IFDIR) {
        *message = target + ": cannot create the file (it is a folder)";
        return false;
    }
    if ((st.st_mode & _S_IFMT) != _S_IFREG) *kind = OutputKind::Direct;
    return true;
#else
    struct stat st;
    if (lstat(target.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        *message = cannotMessage(target, "create the file", errno);
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        // A link to a regular file stays a link: the file it leads to is replaced.
        struct stat to;
        char* real = stat(target.c_str(), &to) == 0 && S_ISREG(to.st_mode)
                         ? realpath(target.c_str(), nullptr)
                         : nullptr;
        if (real == nullptr) {
            *kind = OutputKind::Direct;
            return true;
        }
        *final = real;
        free(real);
        return true;
    }
    if (S_ISDIR(st.st_mode)) {
        *message = target + ": cannot create the file (it is a folder)";
        return false;
    }
    if (!S_ISREG(st.st_mode)) *kind = OutputKind::Direct;
    return true;
#endif
}

int createExclusive(const std::string& name) {
#if defined(_WIN32)
    return _open(name.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _S_IREAD | _S_IWRITE);
#else
    return open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
#endif
}

int makeFolder(const std::string& name) {
#if defined(_WIN32)
    return _mkdir(name.c_str());
#else
    return mkdir(name.c_str(), 0700);
#endif
}

void removeFolder(const std::string& name) {
#if defined(_WIN32)
    _rmdir(name.c_str());
#else
    rmdir(name.c_str());
#endif
}

// A replacement takes the mode of the file it replaces.
void matchMode(const std::string& final, const std::string& replacement) {
#if !defined(_WIN32)
    struct stat existing, made;
    if (stat(final.c_str(), &existing) != 0) return;
    const mode_t wanted = existing.st_mode & 07777;
    if (stat(replacement.c_str(), &made) == 0 && (made.st_mode & 07777) == wanted) return;
    chmod(replacement.c_str(), wanted);
#else
    (void)final;
    (void)replacement;
#endif
}

#if defined(_WIN32)
std::string windowsReason(DWORD error) {
    wchar_t text[256];
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, error, 0, text, 256, nullptr);
    if (n == 0) return "Windows error " + std::to_string(error);
    char utf8[768];
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), utf8,
                                           sizeof utf8, nullptr, nullptr);
    std::string reason(utf8, length > 0 ? static_cast<size_t>(length) : 0);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == '.' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}
#endif

// Renames from over to; false with *message.
bool moveOver(const std::string& from, const std::string& to, const std::string& target,
              std::string* message) {
#if defined(_WIN32)
    if (MoveFileExW(wideName(from).c_str(), wideName(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0)
        return true;
    *message = target + ": cannot rename the new file into place (" +
               windowsReason(GetLastError()) + ")";
    return false;
#else
    if (rename(from.c_str(), to.c_str()) == 0) return true;
    *message = cannotMessage(target, "rename the new file into place", errno);
    return false;
#endif
}

// Puts a finished file's bytes on the disk before its rename, so that after a
// power cut the final name holds the old file or the whole new one, never a
// new name with data the disk never got; at worst a temporary is left.
bool syncDescriptor(int fd) {
#if defined(_WIN32)
    return _commit(fd) == 0;
#else
    return fsync(fd) == 0 || errno == EINVAL; // EINVAL: a file that cannot be synced
#endif
}

// Checks, in one opening of the file, that it ends with ending (a writer's
// last bytes: without them the file was not written whole), and with sync
// puts it on the disk. false with errno set (0 when the ending is missing).
bool finishedFile(const std::string& name, const std::string& ending, bool sync) {
#if defined(_WIN32)
    const int fd = _open(name.c_str(), _O_RDWR | _O_BINARY); // flushing needs write access
    const auto seekEnd = [](int f, long back) { return _lseeki64(f, -back, SEEK_END) >= 0; };
    const auto readSome = [](int f, char* to, unsigned n) { return _read(f, to, n); };
#else
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    const auto seekEnd = [](int f, long back) { return lseek(f, -back, SEEK_END) >= 0; };
    const auto readSome = [](int f, char* to, unsigned n) {
        return static_cast<int>(read(f, to, n));
    };
#endif
    if (fd < 0) return false;
    char tail[16] = {};
    const unsigned n = static_cast<unsigned>(ending.size() < sizeof tail ? ending.size() : sizeof tail);
    bool ok = seekEnd(fd, static_cast<long>(n)) && readSome(fd, tail, n) == static_cast<int>(n) &&
              ending.compare(ending.size() - n, n, tail, n) == 0;
    if (!ok) errno = 0;
    if (ok && sync) ok = syncDescriptor(fd);
    const int error = errno;
#if defined(_WIN32)
    _close(fd);
#else
    close(fd);
#endif
    errno = error;
    return ok;
}

// Where a direct output's staging folder goes, with its final separator.
std::string temporaryFolder() {
#if defined(_WIN32)
    char path[MAX_PATH + 1];
    const DWORD n = GetTempPathA(sizeof path, path);
    return n > 0 && n < sizeof path ? std::string(path, n) : std::string();
#else
    const char* setting = getenv("TMPDIR");
    std::string folder = setting != nullptr && setting[0] != '\0' ? setting : "/tmp";
    if (folder.back() != '/') folder += '/';
    return folder;
#endif
}

// Copies the finished file into an output that is written directly ("-":
// standard output). Opening a FIFO for writing waits for its reader, as a
// shell's redirect does.
bool copyInto(const std::string& from, const std::string& target, std::string* message) {
    FILE* in = fopen(from.c_str(), "rb");
    if (in == nullptr) {
        *message = cannotMessage(target, "write the file", errno);
        return false;
    }
    const bool toStdout = target == "-";
#if defined(_WIN32)
    if (toStdout) _setmode(_fileno(stdout), _O_BINARY);
#endif
    FILE* out = toStdout ? stdout : fopen(target.c_str(), "wb");
    if (out == nullptr) {
        *message = cannotMessage(target, "create the file", errno);
        fclose(in);
        return false;
    }
    char chunk[16 * 1024];
    size_t n = 0;
    bool ok = true;
    errno = 0;
    while (ok && (n = fread(chunk, 1, sizeof chunk, in)) > 0)
        ok = fwrite(chunk, 1, n, out) == n;
    ok = ok && ferror(in) == 0 && fflush(out) == 0;
    const int error = errno;
    fclose(in);
    if (!toStdout && fclose(out) != 0 && ok) ok = false;
    if (!ok) {
        *message = cannotMessage(toStdout ? "standard output" : target, "write the file",
                          error != 0 ? error : EIO);
    }
    return ok;
}

FILE* streamOn(int fd) {
#if defined(_WIN32)
    FILE* f = _fdopen(fd, "wb");
    if (f == nullptr) _close(fd);
#else
    FILE* f = fdopen(fd, "wb");
    if (f == nullptr) close(fd);
#endif
    return f;
}

} // namespace

SafeOutput::~SafeOutput() {
    safeOutputAbandon(this);
    safeStagingAbandon(this);
}

std::string systemReason(int error) {
    return strerror(error);
}

std::string cannotMessage(const std::string& target, const char* what, int error) {
    return target + ": cannot " + what + " (" + systemReason(error) + ")";
}

bool sameFile(const std::string& a, const std::string& b) {
    if (a == "-" || b == "-") return false;
#if defined(_WIN32)
    const auto identify = [](const std::string& name, BY_HANDLE_FILE_INFORMATION* info) {
        const HANDLE h = CreateFileW(wideName(name).c_str(), 0,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (h == INVALID_HANDLE_VALUE) return false;
        const bool ok = GetFileInformationByHandle(h, info) != 0;
        CloseHandle(h);
        return ok;
    };
    BY_HANDLE_FILE_INFORMATION x, y;
    return identify(a, &x) && identify(b, &y) &&
           x.dwVolumeSerialNumber == y.dwVolumeSerialNumber &&
           x.nFileIndexHigh == y.nFileIndexHigh && x.nFileIndexLow == y.nFileIndexLow;
#else
    struct stat x, y;
    return stat(a.c_str(), &x) == 0 && stat(b.c_str(), &y) == 0 && x.st_dev == y.st_dev &&
           x.st_ino == y.st_ino;
#endif
}

namespace {

// The start of either way of writing: what target is, and where it goes.
bool beginOutput(const std::string& target, SafeOutput* out, std::string* message) {
    out->target = target;
    out->temporary.clear();
    out->folder.clear();
    if (target != "-") return classify(target, &out->kind, &out->final, message);
    out->kind = OutputKind::StandardOutput;
    out->final = target;
    return true;
}

} // namespace

bool safeOutputOpen(const std::string& target, SafeOutput* out, std::string* message) {
    if (!beginOutput(target, out, message)) return false;
    if (out->kind == OutputKind::StandardOutput) {
        out->file = stdout;
        return true;
    }
    if (out->kind == OutputKind::Direct) {
        out->file = fopen(target.c_str(), "wb");
        if (out->file == nullptr) {
            *message = cannotMessage(target, "create the file", errno);
            return false;
        }
    } else {
        int fd = -1;
        out->temporary = firstFreeBeside(out->final, [&fd](const std::string& name) {
            fd = createExclusive(name);
            return fd < 0 ? -1 : 0;
        });
        out->file = fd >= 0 ? streamOn(fd) : nullptr;
        if (out->file == nullptr && fd >= 0) remove(out->temporary.c_str());
        if (out->file == nullptr) {
            *message = cannotMessage(target, "create the file", errno);
            return false;
        }
    }
    // Given as memory of our own: some C libraries take only the size they
    // choose when left to allocate the buffer themselves.
    out->buffer.reset(new (std::nothrow) char[OUTPUT_BUFFER]);
    if (out->buffer) setvbuf(out->file, out->buffer.get(), _IOFBF, OUTPUT_BUFFER);
    return true;
}

bool safeOutputCommit(SafeOutput* out, std::string* message) {
    FILE* f = out->file;
    out->file = nullptr;
    // Flushed and checked before closing: not every C runtime reports a failed
    // last write from fclose.
    errno = 0;
    bool written = fflush(f) == 0 && ferror(f) == 0;
    if (written && out->kind == OutputKind::Staged) {
#if defined(_WIN32)
        written = syncDescriptor(_fileno(f));
#else
        written = syncDescriptor(fileno(f));
#endif
    }
    int error = errno;
    if (out->kind == OutputKind::StandardOutput) {
        if (!written) *message = cannotMessage("standard output", "write", error != 0 ? error : EIO);
        return written;
    }
    if (fclose(f) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        *message = cannotMessage(out->target, "write the file", error != 0 ? error : EIO);
        if (out->kind == OutputKind::Staged) remove(out->temporary.c_str());
        return false;
    }
    if (out->kind == OutputKind::Direct) return true;
    matchMode(out->final, out->temporary);
    if (moveOver(out->temporary, out->final, out->target, message)) return true;
    remove(out->temporary.c_str());
    return false;
}

void safeOutputAbandon(SafeOutput* out) {
    if (out->file == nullptr) return;
    if (out->kind == OutputKind::StandardOutput) {
        fflush(stdout);
    } else {
        fclose(out->file);
        if (out->kind == OutputKind::Staged) remove(out->temporary.c_str());
    }
    out->file = nullptr;
}

bool safeStagingBegin(const std::string& target, const std::string& fileName, SafeOutput* out,
                      std::string* writerPath, std::string* message) {
    if (!beginOutput(target, out, message)) return false;
    // A direct output's folder may take no new names (/dev): its staging
    // folder is made where temporary files go.
    const std::string besideOf =
        out->kind == OutputKind::Staged ? out->final : temporaryFolder() + fileName;
    out->folder = firstFreeBeside(besideOf, makeFolder);
    if (out->folder.empty()) {
        *message = cannotMessage(target, "create the file", errno);
        return false;
    }
    out->temporary = out->folder + "/" + fileName;
    *writerPath = out->temporary;
    return true;
}

bool safeStagingCommit(SafeOutput* out, const std::string& ending, int writerError,
                       std::string* message) {
    if (out->folder.empty()) return true;
    // A staged file goes to the disk in the same opening as its check.
    bool ok = finishedFile(out->temporary, ending, out->kind == OutputKind::Staged);
    if (!ok) {
        const int error = errno != 0 ? errno : writerError != 0 ? writerError : EIO;
        *message = cannotMessage(out->target, "write the file", error);
    } else if (out->kind != OutputKind::Staged) {
        ok = copyInto(out->temporary, out->target, message);
    } else {
        matchMode(out->final, out->temporary);
        ok = moveOver(out->temporary, out->final, out->target, message);
    }
    if (!ok || out->kind != OutputKind::Staged) remove(out->temporary.c_str());
    removeFolder(out->folder);
    out->folder.clear();
    return ok;
}

void safeStagingAbandon(SafeOutput* out) {
    if (out->folder.empty()) return;
    remove(out->temporary.c_str());
    removeFolder(out->folder);
    out->folder.clear();
}
