/*
 * Answers the same questions through the wide C runtime and Win32, with names passing through
 * wideName first. The kind comes from _wstat64, but the identity needs an open handle.
 */
#include "platform/file_status.h"

#include <errno.h>
#include <sys/stat.h>
#include <windows.h>

#include "platform/wide_names.h"

SystemError fileKindOf(const std::string& name, bool, FileKind* kind) {
    struct _stat64 st;
    if (_wstat64(wideName(name).c_str(), &st) != 0) {
        if (errno != ENOENT) return lastErrnoError();
        *kind = FileKind::Missing;
        return SystemError();
    }
    const unsigned type = st.st_mode & _S_IFMT;
    *kind = type == _S_IFREG   ? FileKind::Regular
            : type == _S_IFDIR ? FileKind::Folder
                               : FileKind::Other;
    return SystemError();
}

SystemError readLink(const std::string&, std::string*) {
    return errnoError(EINVAL); // fileKindOf never answers Link here
}

// The backup flag lets CreateFileW open folders too, and sharing all three ways avoids shutting
// out others who use the file.
bool fileIdentity(const std::string& path, FileIdentity* identity) {
    // Opened for no access at all: only to ask which file it is.
    const HANDLE h = CreateFileW(wideName(path).c_str(), 0,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    // Closed before ok is tested, so that both outcomes release the handle.
    CloseHandle(h);
    if (!ok) return false;
    identity->device = info.dwVolumeSerialNumber;
    // Widened before the shift, as a 32-bit value cannot be shifted by 32. High 1 and low 5 give
    // 4294967301.
    identity->file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

void copyPermissions(const std::string&, const std::string&) {}
