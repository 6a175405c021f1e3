/*
 * Makes one folder level, or looks for a first real entry in a folder.
 */
#include "platform/folders.h"

#include <dirent.h>
#include <errno.h>
#include <string.h>
#include <sys/stat.h>

int makeFolder(const std::string& path) {
    struct stat st;
    // stat follows links, so a link to a folder counts as a folder already there.
    if (stat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    return mkdir(path.c_str(), 0777) == 0 ? 0 : errno;
}

bool folderIsEmpty(const std::string& path) {
    DIR* folder = opendir(path.c_str());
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
}
