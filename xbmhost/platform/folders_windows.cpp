/*
 * Does the folder work through Win32, translating its error codes to the errno numbers that
 * makeFolder returns.
 */
#include "platform/folders.h"

#include <errno.h>
#include <wchar.h>
#include <windows.h>

#include "platform/wide_names.h"

int makeFolder(const std::string& path) {
    const std::wstring wide = wideName(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ENOTDIR;
    if (CreateDirectoryW(wide.c_str(), nullptr)) return 0;
    // Codes without a match below become EIO, so a failure is never reported as 0.
    const DWORD error = GetLastError();
    if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND) return ENOENT;
    if (error == ERROR_ACCESS_DENIED) return EACCES;
    if (error == ERROR_DISK_FULL) return ENOSPC;
    return EIO;
}

bool folderIsEmpty(const std::string& path) {
    WIN32_FIND_DATAW entry;
    const HANDLE h = FindFirstFileW((wideName(path) + L"\\*").c_str(), &entry);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool empty = true;
    // FindFirstFileW has already delivered an entry, so it is looked at before asking for the
    // next. The "." and ".." entries do not count as content.
    do {
        if (wcscmp(entry.cFileName, L".") != 0 && wcscmp(entry.cFileName, L"..") != 0) {
            empty = false;
            break;
        }
    } while (FindNextFileW(h, &entry));
    FindClose(h);
    return empty;
}
