/*
 * Makes the file calls through the wide C runtime, with names converted by wideName. Runtime
 * failures are reported from errno by lastErrnoError. renameOver calls Win32 directly, so its
 * failures go through lastNativeError and carry a native code, the kind of number nativeReason
 * turns into text.
 */
#include "platform/files.h"

#include <errno.h>
#include <fcntl.h>
#include <io.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <windows.h>

#include "platform/wide_names.h"

namespace {

SystemError none() {
    return SystemError();
}

SystemError lastNativeError() {
    SystemError e;
    e.native = GetLastError();
    // A code of 0 would leave the value looking like success, so EIO stands in for it.
    if (e.native == 0) e.number = EIO;
    return e;
}

} // namespace

std::string nativeReason(unsigned long code) {
    wchar_t text[256];
    // Inserts are ignored because no arguments are passed for a message's placeholders.
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, text, 256, nullptr);
    if (n == 0) return "Windows error " + std::to_string(code);
    // Three bytes for each of the 256 UTF-16 units: a unit needs at most 3 in UTF-8, and a
    // surrogate pair needs 4 for two.
    char utf8[768];
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), utf8,
                                           sizeof utf8, nullptr, nullptr);
    std::string reason(utf8, length > 0 ? static_cast<size_t>(length) : 0);
    // System messages end in a full stop and a line break; "Access is denied." with its line break
    // becomes "Access is denied", ready to stand inside a longer message.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == '.' || reason.back() == ' '))
        reason.pop_back();
    return reason;
}

SystemError createExclusive(const std::string& name, FILE** stream) {
    const std::wstring wide = wideName(name);
    const int fd = _wopen(wide.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY,
                          _S_IREAD | _S_IWRITE);
    if (fd < 0) return lastErrnoError();
    *stream = _fdopen(fd, "wb");
    if (*stream != nullptr) return none();
    // Kept before the clean-up, which may change errno. The descriptor is closed first, as Windows
    // does not normally delete a file the runtime still holds open.
    const SystemError e = lastErrnoError();
    _close(fd);
    _wremove(wide.c_str());
    return e;
}

SystemError openStream(const std::string& name, const char* mode, FILE** stream) {
    // Widened character by character, which is enough for the plain ASCII of fopen modes.
    const std::wstring wideMode(mode, mode + strlen(mode));
    *stream = _wfopen(wideName(name).c_str(), wideMode.c_str());
    return *stream != nullptr ? none() : lastErrnoError();
}

SystemError checkReadable(const std::string& name) {
    const std::wstring wide = wideName(name);
    struct _stat64 st;
    // Asked first because _wopen reports a folder as EACCES, not EISDIR. A failing _wstat64 is
    // passed over here, and _wopen then gives the error.
    if (_wstat64(wide.c_str(), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFDIR)
        return errnoError(EISDIR);
    const int fd = _wopen(wide.c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0) return lastErrnoError();
    _close(fd);
    return none();
}

SystemError syncStream(FILE* stream) {
    return _commit(_fileno(stream)) == 0 ? none() : lastErrnoError();
}

SystemError readTail(const std::string& name, size_t n, bool sync, char* tail, size_t* got) {
    *got = 0;
    // Flushing to the disk needs write access.
    const int fd = _wopen(wideName(name).c_str(), (sync ? _O_RDWR : _O_RDONLY) | _O_BINARY);
    if (fd < 0) return lastErrnoError();
    SystemError e;
    const __int64 end = _lseeki64(fd, 0, SEEK_END);
    // The end is tested for below 0 before the unsigned cast, which would turn -1 into a huge
    // size. A 5-byte file with n 16 gives want 5.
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
    // Runs only when the read went well, so that the first error is the one returned.
    if (!failed(e) && sync && _commit(fd) != 0) e = lastErrnoError();
    _close(fd);
    return e;
}

SystemError makePrivateFolder(const std::string& name) {
    return _wmkdir(wideName(name).c_str()) == 0 ? none() : lastErrnoError();
}

SystemError removeFolder(const std::string& name) {
    return _wrmdir(wideName(name).c_str()) == 0 ? none() : lastErrnoError();
}

SystemError removeFile(const std::string& name) {
    return _wremove(wideName(name).c_str()) == 0 ? none() : lastErrnoError();
}

// Without the flag that allows copying, a move to another volume fails.
SystemError renameOver(const std::string& from, const std::string& to) {
    if (MoveFileExW(wideName(from).c_str(), wideName(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0)
        return none();
    return lastNativeError();
}
