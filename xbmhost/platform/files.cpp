/*
 * Carries out the host's file work through POSIX calls or the Windows wide calls, with a separate
 * body per platform wherever the system calls differ; a WebAssembly build refuses to reach any
 * name. A failure is turned into a SystemError where it happens, before clean-up calls can
 * overwrite errno or the Windows last error, and a default SystemError stands for success. On
 * Windows, names pass through wideName on their way to the system, and fromWide brings text back.
 * Descriptors and handles opened here are closed before the return, except behind the streams that
 * createExclusive and openStream hand to their caller.
 */
#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include <vector>

#include "platform/interrupts.h"

#if defined(_WIN32)
#include <io.h>
#include <wchar.h>
#include <windows.h>
#else
#include <dirent.h>
#include <unistd.h>
#endif

namespace {

SystemError none() {
    return SystemError();
}

#if defined(__EMSCRIPTEN__)
// No name reaches a file: every call says so.
SystemError noFiles() {
    return errnoError(ENOSYS);
}
#endif

#if defined(_WIN32)
SystemError lastNativeError() {
    SystemError e;
    // Read before anything else, since a further system call could replace the code.
    e.native = GetLastError();
    // With code 0 the result would look the same as none(); EIO keeps the failure visible.
    if (e.native == 0) e.number = EIO;
    return e;
}

// Names between the system's code page, in which the command line gives
// them, and UTF-16, which the system's wide calls take.
std::wstring wideName(const std::string& name) {
    const int length = static_cast<int>(name.size());
    // This call only measures. The length is passed explicitly, so no final zero is counted: "abc"
    // gives n = 3. For an empty name the call answers 0 and the result stays empty.
    const int n = MultiByteToWideChar(CP_ACP, 0, name.data(), length, nullptr, 0);
    std::wstring wide(n > 0 ? static_cast<size_t>(n) : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, name.data(), length, &wide[0], n);
    return wide;
}

// Measures first, then fills. An empty result stands both for empty input and for a failed
// conversion, and nameAsUtf8 relies on that for its fallback.
std::string fromWide(const std::wstring& wide, UINT codePage) {
    const int n = static_cast<int>(wide.size());
    const int m = WideCharToMultiByte(codePage, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    if (n == 0 || m <= 0) return std::string();
    std::string bytes(static_cast<size_t>(m), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), n, &bytes[0], m, nullptr, nullptr);
    return bytes;
}
#endif

} // namespace

SystemError createExclusive(const std::string& name, FILE** stream) {
#if defined(__EMSCRIPTEN__)
    (void)name, (void)stream;
    return noFiles();
#elif defined(_WIN32)
    const std::wstring wide = wideName(name);
    // _O_EXCL makes the test for the name and its creation one step, so of two processes asking
    // for the same name only one gets it.
    const int fd = _wopen(wide.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                          _S_IREAD | _S_IWRITE);
    if (fd < 0) return lastErrnoError();
    *stream = _fdopen(fd, "wb");
    if (*stream != nullptr) return none();
    // Saved first, because closing and removing may change errno. The file was made by this very
    // call, so removing it takes nothing of anyone else's and leaves no empty file behind.
    const SystemError e = lastErrnoError();
    _close(fd);
    _wremove(wide.c_str());
    return e;
#else
    // The umask narrows 0666: with 022 the file comes out as 0644. O_CLOEXEC keeps the descriptor
    // from programs started by exec.
    const int fd = open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return lastErrnoError();
    *stream = fdopen(fd, "wb");
    if (*stream != nullptr) return none();
    const SystemError e = lastErrnoError();
    close(fd);
    unlink(name.c_str());
    return e;
#endif
}

SystemError openStream(const std::string& name, const char* mode, FILE** stream) {
#if defined(__EMSCRIPTEN__)
    (void)name, (void)mode, (void)stream;
    return noFiles();
#elif defined(_WIN32)
    // fopen modes are plain ASCII, so widening char by char is enough.
    const std::wstring wideMode(mode, mode + strlen(mode));
    *stream = _wfopen(wideName(name).c_str(), wideMode.c_str());
    return *stream != nullptr ? none() : lastErrnoError();
#else
    *stream = fopen(name.c_str(), mode);
    return *stream != nullptr ? none() : lastErrnoError();
#endif
}

SystemError checkReadable(const std::string& name) {
#if defined(__EMSCRIPTEN__)
    (void)name;
    return noFiles();
#elif defined(_WIN32)
    const std::wstring wide = wideName(name);
    struct _stat64 st;
    // Asked beforehand because the runtime's open reports a folder as EACCES; this way the answer
    // is EISDIR, as on POSIX.
    if (_wstat64(wide.c_str(), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR)
        return errnoError(EISDIR);
    const int fd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0) return lastErrnoError();
    _close(fd);
    return none();
#else
    // O_NONBLOCK: a FIFO opens at once, and no writer is kept waiting on a
    // reader that leaves again.
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return lastErrnoError();
    struct stat st;
    SystemError e;
    // POSIX lets a folder be opened for reading, so the type has to be checked as well. Asking the
    // open descriptor rather than the name makes sure it is the file just opened.
    if (fstat(fd, &st) != 0) {
        e = lastErrnoError();
    } else if (S_ISDIR(st.st_mode)) {
        e = errnoError(EISDIR);
    }
    close(fd);
    return e;
#endif
}

SystemError syncStream(FILE* stream) {
#if defined(__EMSCRIPTEN__)
    (void)stream;
    return noFiles();
#elif defined(_WIN32)
    // Works on the descriptor below the stream: bytes still in the stream's own buffer are not
    // covered, hence the flush required beforehand.
    return _commit(_fileno(stream)) == 0 ? none() : lastErrnoError();
#else
    // EINVAL: a file that cannot be synced (a pipe, some file systems).
    if (fsync(fileno(stream)) == 0 || errno == EINVAL) return none();
    return lastErrnoError();
#endif
}

SystemError copyStream(FILE* from, FILE* to, bool stopAtInterrupt, bool* readFailed) {
    if (readFailed != nullptr) *readFailed = false;
    char chunk[16 * 1024];
    // Cleared so that a read error that sets no errno ends as EIO below, not as some older number.
    errno = 0;
    for (;;) {
        // Looked at before each read, so at most one more chunk is copied after a stop.
        // *readFailed stays false in this case.
        if (stopAtInterrupt && interrupted()) return errnoError(EINTR);
        const size_t n = fread(chunk, 1, sizeof chunk, from);
        // A count of 0 means the end or an error; ferror after the loop tells which. Bytes that
        // came before an error have been written by then.
        if (n == 0) break;
        // A short count is a failed write, and *readFailed stays false to point at the output
        // side.
        if (fwrite(chunk, 1, n, to) != n) return lastErrnoError();
    }
    if (ferror(from) == 0) return SystemError();
    if (readFailed != nullptr) *readFailed = true;
    return errno != 0 ? lastErrnoError() : errnoError(EIO);
}

SystemError readTail(const std::string& name, size_t n, bool sync, char* tail, size_t* got) {
    *got = 0;
#if defined(__EMSCRIPTEN__)
    (void)name, (void)n, (void)sync, (void)tail;
    return noFiles();
#elif defined(_WIN32)
    // Flushing to the disk needs write access.
    const int fd = _wopen(wideName(name).c_str(), (sync ? _O_RDWR : _O_RDONLY) | _O_BINARY);
    if (fd < 0) return lastErrnoError();
    SystemError e;
    // The length is found by seeking, so a name that cannot seek, such as a pipe, fails here.
    const __int64 end = _lseeki64(fd, 0, SEEK_END);
    const size_t want =
        end < 0 ? 0 : static_cast<unsigned __int64>(end) < n ? static_cast<size_t>(end) : n;
    if (end < 0 || _lseeki64(fd, end - static_cast<__int64>(want), SEEK_SET) < 0) {
        e = lastErrnoError();
    } else {
        const int r = _read(fd, tail, static_cast<unsigned>(want));
        if (r < 0) {
            e = lastErrnoError();
        } else {
            *got = static_cast<size_t>(r);
        }
    }
    // Only after a good read, so that the first error is the one answered.
    if (!failed(e) && sync && _commit(fd) != 0) e = lastErrnoError();
    _close(fd);
    return e;
#else
    // fsync accepts a read-only descriptor, so sync does not change how the file is opened here.
    const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return lastErrnoError();
    SystemError e;
    const off_t end = lseek(fd, 0, SEEK_END);
    // The smaller of the file's size and n. With n = 16, a file of 100 bytes is read from offset
    // 84, and one of 10 bytes from offset 0. An empty file succeeds with *got = 0.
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
    // EINVAL passes for the same reason as in syncStream.
    if (!failed(e) && sync && fsync(fd) != 0 && errno != EINVAL) e = lastErrnoError();
    close(fd);
    return e;
#endif
}

SystemError makePrivateFolder(const std::string& name) {
#if defined(__EMSCRIPTEN__)
    (void)name;
    return noFiles();
#elif defined(_WIN32)
    return _wmkdir(wideName(name).c_str()) == 0 ? none() : lastErrnoError();
#else
    // The mode goes to mkdir itself, so at no moment is the folder open to others. Unlike in
    // makeFolder, an existing folder is an error, so success means the folder is new.
    return mkdir(name.c_str(), 0700) == 0 ? none() : lastErrnoError();
#endif
}

SystemError makeFolder(const std::string& path) {
#if defined(__EMSCRIPTEN__)
    (void)path;
    return noFiles();
#elif defined(_WIN32)
    const std::wstring wide = wideName(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? none() : errnoError(ENOTDIR);
    if (CreateDirectoryW(wide.c_str(), nullptr)) return none();
    // CreateDirectoryW reports through GetLastError, not errno.
    return lastNativeError();
#else
    struct stat st;
    // stat follows links, so a link to a folder counts as a folder. When stat fails, for whatever
    // reason, mkdir is tried and its error is the one answered. Only the last part of the path is
    // made; a missing parent gives ENOENT.
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? none() : errnoError(ENOTDIR);
    return mkdir(path.c_str(), 0777) == 0 ? none() : lastErrnoError();
#endif
}

bool folderIsEmpty(const std::string& path) {
#if defined(__EMSCRIPTEN__)
    (void)path;
    return false;
#elif defined(_WIN32)
    WIN32_FIND_DATAW entry;
    const HANDLE h = FindFirstFileW((wideName(path) + L"\\*").c_str(), &entry);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool empty = true;
    // FindFirstFileW has already delivered one entry, so the test for the next comes at the end of
    // the loop.
    do {
        if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0) {
            empty = false;
            break;
        }
    } while (FindNextFileW(h, &entry));
    FindClose(h);
    return empty;
#else
    DIR* folder = opendir(path.c_str());
    // A folder that is missing or may not be read counts as not empty.
    if (folder == nullptr) return false;
    bool empty = true;
    while (const struct dirent* entry = readdir(folder)) {
        if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    closedir(folder);
    return empty;
#endif
}

// The system refuses a folder that still holds something, so its contents have to be removed
// first.
SystemError removeFolder(const std::string& name) {
#if defined(__EMSCRIPTEN__)
    (void)name;
    return noFiles();
#elif defined(_WIN32)
    return _wrmdir(wideName(name).c_str()) == 0 ? none() : lastErrnoError();
#else
    return rmdir(name.c_str()) == 0 ? none() : lastErrnoError();
#endif
}

SystemError removeFile(const std::string& name) {
#if defined(__EMSCRIPTEN__)
    (void)name;
    return noFiles();
#elif defined(_WIN32)
    return _wremove(wideName(name).c_str()) == 0 ? none() : lastErrnoError();
#else
    // Given a symbolic link, this removes the link and leaves its target.
    return unlink(name.c_str()) == 0 ? none() : lastErrnoError();
#endif
}

SystemError renameOver(const std::string& from, const std::string& to) {
#if defined(__EMSCRIPTEN__)
    (void)from, (void)to;
    return noFiles();
#elif defined(_WIN32)
    // Without this flag the move fails when the target exists. Moving to another volume is not
    // allowed for, so it fails too.
    if (MoveFileExW(wideName(from).c_str(), wideName(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0)
        return none();
    return lastNativeError();
#else
    // The replacement is one step: whoever opens the target gets the old file or the new one,
    // never a mixture. Both names must lie on one file system, else EXDEV.
    return rename(from.c_str(), to.c_str()) == 0 ? none() : lastErrnoError();
#endif
}

std::string temporaryFolder() {
#if defined(_WIN32)
    wchar_t path[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, path);
    // When the path fits, n is its length without the final zero; when it does not, n is the size
    // needed, above MAX_PATH, and path holds nothing usable. The result is in the command line's
    // code page, so it can go through wideName like any other name.
    return n > 0 && n <= MAX_PATH ? fromWide(std::wstring(path, n), CP_ACP) : std::string();
#else
    const char* setting = getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so folder is never empty and back() is valid. "/var/tmp"
    // becomes "/var/tmp/", while "/var/tmp/" stays.
    std::string folder = setting != nullptr && setting[0] != '\0' ? setting : "/tmp";
    if (folder.back() != '/') folder += '/';
    return folder;
#endif
}

SystemError fileKindOf(const std::string& name, bool followLinks, FileKind* kind) {
#if defined(__EMSCRIPTEN__)
    (void)name, (void)followLinks;
    *kind = FileKind::Missing;
    return noFiles();
#elif defined(_WIN32)
    (void)followLinks; // the system follows them
    struct _stat64 st;
    if (_wstat64(wideName(name).c_str(), &st) != 0) {
        if (errno != ENOENT) return lastErrnoError();
        *kind = FileKind::Missing;
        return none();
    }
    const unsigned type = st.st_mode & _S_IFMT;
    *kind = type == _S_IFREG   ? FileKind::Regular
            : type == _S_IFDIR ? FileKind::Folder
                               : FileKind::Other;
    return none();
#else
    struct stat st;
    // For a link whose target is gone, stat fails and gives Missing, while lstat gives Link.
    if ((followLinks ? stat(name.c_str(), &st) : lstat(name.c_str(), &st)) != 0) {
        // Nothing under the name is an answer, not a failure. Other errors, such as a folder that
        // may not be searched, are passed on with *kind untouched.
        if (errno != ENOENT) return lastErrnoError();
        *kind = FileKind::Missing;
        return none();
    }
    *kind = S_ISREG(st.st_mode)   ? FileKind::Regular
            : S_ISDIR(st.st_mode) ? FileKind::Folder
            : S_ISLNK(st.st_mode) ? FileKind::Link
                                  : FileKind::Other;
    return none();
#endif
}

SystemError readLink(const std::string& name, std::string* target) {
#if defined(__EMSCRIPTEN__)
    (void)name, (void)target;
    return noFiles();
#elif defined(_WIN32)
    (void)name, (void)target;
    return errnoError(EINVAL); // fileKindOf never answers Link here
#else
    // A link's text is at most a path's length; st_size may be 0 (in /proc).
    std::vector<char> text(4096);
    const ssize_t n = readlink(name.c_str(), text.data(), text.size());
    if (n < 0) return lastErrnoError();
    // readlink cuts a long text without saying so, so a full buffer may be a cut one: 4095 bytes
    // are accepted, 4096 are not. It writes no final zero either, hence the explicit length below.
    if (static_cast<size_t>(n) == text.size()) return errnoError(ENAMETOOLONG);
    target->assign(text.data(), static_cast<size_t>(n));
    return none();
#endif
}

SystemError fileIdentity(const std::string& path, FileIdentity* identity) {
#if defined(__EMSCRIPTEN__)
    (void)path, (void)identity;
    return noFiles();
#elif defined(_WIN32)
    // Opened for no access at all: only to ask which file it is.
    const HANDLE h = CreateFileW(wideName(path).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return lastNativeError();
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    // Taken before CloseHandle, which may replace the last error.
    const SystemError e = ok ? none() : lastNativeError();
    CloseHandle(h);
    if (!ok) return e;
    identity->device = info.dwVolumeSerialNumber;
    // The index comes in two 32-bit halves: high 1 and low 2 make 0x100000002. The cast has to
    // come before the shift, as shifting a 32-bit value by 32 is undefined.
    identity->file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return none();
#else
    struct stat st;
    // Since stat follows links, a link and its target share one identity, and so do two hard links
    // to one file.
    if (stat(path.c_str(), &st) != 0) return lastErrnoError();
    identity->device = static_cast<uint64_t>(st.st_dev);
    identity->file = static_cast<uint64_t>(st.st_ino);
    return none();
#endif
}

SystemError copyPermissions(const std::string& from, const std::string& replacement) {
#if defined(__EMSCRIPTEN__) || defined(_WIN32)
    (void)from, (void)replacement;
    return none();
#else
    struct stat existing, made;
    // A file not made yet has no permissions to keep.
    if (stat(from.c_str(), &existing) != 0) return errno == ENOENT ? none() : lastErrnoError();
    // Keeps the permission bits with setuid, setgid and sticky, and drops the file type: 0100644
    // becomes 0644.
    const mode_t wanted = existing.st_mode & 07777;
    // Spares a chmod that would change nothing. If this stat fails, chmod is still tried and its
    // error is answered.
    if (stat(replacement.c_str(), &made) == 0 && (made.st_mode & 07777) == wanted) return none();
    return chmod(replacement.c_str(), wanted) == 0 ? none() : lastErrnoError();
#endif
}

bool isFolderSeparator(char c) {
#if defined(_WIN32)
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

std::string nameAsUtf8(const std::string& name) {
#if defined(_WIN32)
    // A name of the same letters gives the same bytes, and so the same
    // identifiers, as on Linux.
    const std::string utf8 = fromWide(wideName(name), CP_UTF8);
    // A name that cannot be converted is used with the bytes it came with.
    return utf8.empty() ? name : utf8;
#else
    return name;
#endif
}
