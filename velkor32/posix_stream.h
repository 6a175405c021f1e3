// Files for the stand-in kernel on POSIX, with a user-space buffer per handle.
// The module reads 255 bytes at a time and asks for its position twice per
// line; serving those from memory is what a host's kernel does for it. Every
// operation still behaves as on the file itself: positions past the end,
// reads after writes, and errors at the write that meets them.
#pragma once

#include <stdint.h>
#include <sys/types.h>

int32_t streamOpen(const char* name, int flags, mode_t permissions);
int32_t streamClose(int32_t handle);
int32_t streamRead(int32_t handle, void* buffer, int32_t count);
int32_t streamSeek(int32_t handle, int32_t offset, int32_t origin);
int32_t streamWrite(int32_t handle, const void* bytes, int32_t count);
