// Stand-in host kernel VELKOR32: the six operations the module imports, over
// real files, and two calls of its own for hosts and tests.
#pragma once

#include <stdint.h>

#include "xbmfilter_kernel.h"

#if defined(_WIN32)
#define VELKOR_CALL __stdcall
#else
#define VELKOR_CALL
#endif

extern "C" {
// A handle (0 or more), or -1 with errno saying why. Flags and modes are the
// values of xbmfilter_kernel.h; line ends are never translated.
int32_t VELKOR_CALL krnOpen(const char* name, int32_t flags, int32_t mode);
// 0, or -1 when bytes still held for the file could not be written or the
// file could not be closed. The handle is released either way.
int32_t VELKOR_CALL krnClose(int32_t handle);
// Bytes read at the position (fewer than asked only at the end), 0 at the end, -1 on error.
int32_t VELKOR_CALL krnRead(int32_t handle, void* buffer, int32_t count);
// The new position, or -1 (the position unchanged). Origins: KRN_SEEK_*.
int32_t VELKOR_CALL krnSeek(int32_t handle, int32_t offset, int32_t origin);
// Bytes written at the position, or -1. After a failure the handle writes no more.
int32_t VELKOR_CALL krnWrite(int32_t handle, const void* bytes, int32_t count);
// A handle (1 or more) for a copy of count 4-byte entries, at most 256; 0 when
// refused. Equal tables share one handle: tables never change once made.
uint32_t VELKOR_CALL krnMakeColourTable(const void* entries, int32_t count);
}

// The entries behind a colour-table handle, up to capacity of them copied to
// out. Returns the table's entry count, or -1 for an unknown handle.
extern "C" int32_t velkorColourTableEntries(uint32_t handle, uint8_t* out, int32_t capacity);

#if !defined(_WIN32)
// A Windows-style host kernel separates folders with a backslash. On POSIX the
// stand-in does so too once its host asks (1), so that a host can hand the
// module names whose last component, after the last backslash, is the file's
// base name. Off (0) at start: names are then taken as they are.
extern "C" void velkorBackslashSeparatesFolders(int32_t on);
#endif
