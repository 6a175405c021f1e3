// What a name stands for, one implementation per platform.
#pragma once

#include <stdint.h>

#include <string>

#include "platform/system_error.h"

// Link: a symbolic link, when links are not followed (never on Windows, where
// the system follows them).
enum class FileKind { Missing, Regular, Folder, Link, Other };

// What name is, with its links followed or the link itself.
SystemError fileKindOf(const std::string& name, bool followLinks, FileKind* kind);
// The text of the symbolic link name.
SystemError readLink(const std::string& name, std::string* target);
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

// True when a and b name one existing file.
inline bool sameFile(const std::string& a, const std::string& b) {
    FileIdentity x, y;
    return fileIdentity(a, &x) && fileIdentity(b, &y) && !(x < y) && !(y < x);
}
// Gives replacement the permissions of the file it is to replace (POSIX; on
// Windows a new file's are the folder's).
void copyPermissions(const std::string& from, const std::string& replacement);
