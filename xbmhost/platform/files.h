// The file calls the host makes, the platform inside each: POSIX, or the
// Windows C runtime's wide calls, so that any name the command line can give
// is reached; in WebAssembly, which is handed bytes and never a name, none
// reaches a file. Names are as the command line gives them. Each call
// answers its error as a SystemError; no errno is left for the caller to read.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "platform/system_error.h"

// Creates name, which must not exist yet, for writing: a stream in binary
// mode, or the error (EEXIST when the name is taken).
SystemError createExclusive(const std::string& name, FILE** stream);
// Opens name with fopen's mode ("rb", "wb"). Opening a FIFO for writing waits
// for its reader, as a shell's redirect does; a signal ends the wait.
SystemError openStream(const std::string& name, const char* mode, FILE** stream);
// Succeeds when name could be opened for reading now, without reading from
// it or waiting on a FIFO; EISDIR for a folder.
SystemError checkReadable(const std::string& name);

// Copies from's bytes, to their end, after what to holds (to is not flushed).
// Answers the first failure; *readFailed, when asked for, tells whether it was
// the read's (its error, or EIO when the stream names none). With
// stopAtInterrupt, a stop seen between chunks ends the copy with EINTR.
SystemError copyStream(FILE* from, FILE* to, bool stopAtInterrupt, bool* readFailed);
// Puts what was written to stream, flushed already, on the disk.
SystemError syncStream(FILE* stream);
// In one opening of name: reads its last n bytes (n at most 16) into tail,
// *got of them, and with sync puts the file on the disk.
SystemError readTail(const std::string& name, size_t n, bool sync, char* tail, size_t* got);

// A folder only this user may enter (EEXIST when the name is taken).
SystemError makePrivateFolder(const std::string& name);
// Makes the folder unless it is there already; ENOTDIR when the name is
// taken by something that is not a folder.
SystemError makeFolder(const std::string& path);
// True when the folder holds nothing; false when it holds something or
// cannot be read.
bool folderIsEmpty(const std::string& path);
SystemError removeFolder(const std::string& name);
SystemError removeFile(const std::string& name);
// Renames from to to, replacing a file named to.
SystemError renameOver(const std::string& from, const std::string& to);
// The system's folder for temporary files (TMPDIR, else /tmp; on Windows
// GetTempPath), with its final separator.
std::string temporaryFolder();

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

// The identity of the file path leads to; ENOENT when nothing is there.
SystemError fileIdentity(const std::string& path, FileIdentity* identity);

// True when a and b name one existing file.
inline bool sameFile(const std::string& a, const std::string& b) {
    FileIdentity x, y;
    return !failed(fileIdentity(a, &x)) && !failed(fileIdentity(b, &y)) && !(x < y) && !(y < x);
}

// Gives replacement the permissions of the file from, which it is to
// replace (POSIX; on Windows a new file's are the folder's).
SystemError copyPermissions(const std::string& from, const std::string& replacement);

// '/', and on Windows '\' as well.
bool isFolderSeparator(char c);
// The name's bytes in UTF-8: as given on POSIX, where the command line holds
// them already; on Windows, where it holds the system's code page, converted.
std::string nameAsUtf8(const std::string& name);
