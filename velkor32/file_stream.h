// Files for the stand-in kernel, with a user-space buffer per handle.
// The module reads 255 bytes at a time and asks for its position twice per
// line; serving those from memory is what a host's kernel does for it. Every
// operation still behaves as on the file itself: positions past the end,
// reads after writes, and errors at the write that meets them.
#pragma once

#include <stdint.h>

// Takes an open file descriptor into a buffered stream whose handle is the
// descriptor; -1 (and the descriptor closed) when it cannot. krnClose, krnRead,
// krnSeek and krnWrite are defined beside it, so that the buffer's fast paths
// need no further call; on Windows they pass other handles to the C runtime.
int32_t streamAdopt(int fd, bool append);
