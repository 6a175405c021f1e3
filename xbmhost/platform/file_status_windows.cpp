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

bool sameFile(const std::string& a, const std::string& b) {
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
}

void copyPermissions(const std::string&, const std::string&) {}
