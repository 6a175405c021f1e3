// Files for the stand-in kernel on POSIX, with a user-space buffer per handle.
// The module reads 255 bytes at a time and asks for its position twice per
// line; serving those from memory is what a host's kernel does for it. Every
// operation still behaves as on the file itself: positions past the end,
// reads after writes, and errors at the write that meets them.
#pragma once

#include <stdint.h>
#include <sys/types.h>

// Opens a buffered file; krnClose, krnRead, krnSeek and krnWrite on POSIX
// are defined beside it, so that the buffer's fast paths need no further call.
int32_t streamOpen(const char* name, int flags, mode_t permissions);
