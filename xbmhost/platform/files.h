// The file calls the host makes, one implementation per platform (POSIX, or
// the Windows C runtime's wide calls, so that any name the command line can
// give is reached). Names are as the command line gives them. Each call
// answers its error as a value; no errno is left for the caller to read.
#pragma once

#include <stddef.h>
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

// Puts what was written to stream, flushed already, on the disk.
SystemError syncStream(FILE* stream);
// In one opening of name: reads its last n bytes (n at most 16) into tail,
// *got of them, and with sync puts the file on the disk.
SystemError readTail(const std::string& name, size_t n, bool sync, char* tail, size_t* got);

// A folder only this user may enter (EEXIST when the name is taken).
SystemError makePrivateFolder(const std::string& name);
SystemError removeFolder(const std::string& name);
SystemError removeFile(const std::string& name);
// Renames from to to, replacing a file named to.
SystemError renameOver(const std::string& from, const std::string& to);
