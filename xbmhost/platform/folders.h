// Folders, and which file a name leads to.
#pragma once

#include <stdint.h>

#include <string>

// Makes the folder unless it is there already. Answers 0, or the system's
// error number: ENOTDIR when the name is taken by something that is not a
// folder.
int makeFolder(const std::string& path);

// True when the folder holds nothing; false when it holds something or
// cannot be read.
bool folderIsEmpty(const std::string& path);

// What tells one file from another on this system (device and inode; on
// Windows the volume and the file index), after following links.
struct FileIdentity {
    uint64_t device;
    uint64_t file;
};

inline bool operator<(const FileIdentity& a, const FileIdentity& b) {
    return a.device != b.device ? a.device < b.device : a.file < b.file;
}

// False when nothing can be reached under the name.
bool fileIdentity(const std::string& path, FileIdentity* identity);
