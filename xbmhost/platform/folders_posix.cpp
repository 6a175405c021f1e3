#include "platform/folders.h"

#include <errno.h>
#include <sys/stat.h>

int makeFolder(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    return mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

bool fileIdentity(const std::string& path, FileIdentity* identity) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return false;
    identity->device = static_cast<uint64_t>(st.st_dev);
    identity->file = static_cast<uint64_t>(st.st_ino);
    return true;
}
