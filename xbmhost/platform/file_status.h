// What a name stands for, one implementation per platform.
#pragma once

#include <string>

#include "platform/system_error.h"

// Link: a symbolic link, when links are not followed (never on Windows, where
// the system follows them).
enum class FileKind { Missing, Regular, Folder, Link, Other };

// What name is, with its links followed or the link itself.
SystemError fileKindOf(const std::string& name, bool followLinks, FileKind* kind);
// The text of the symbolic link name.
SystemError readLink(const std::string& name, std::string* target);
// True when a and b name one existing file.
bool sameFile(const std::string& a, const std::string& b);
// Gives replacement the permissions of the file it is to replace (POSIX; on
// Windows a new file's are the folder's).
void copyPermissions(const std::string& from, const std::string& replacement);
