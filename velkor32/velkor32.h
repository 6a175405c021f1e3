// Stand-in host kernel VELKOR32: the six operations over real files.
#pragma once

#include <stdint.h>

#if defined(_WIN32)
#define VELKOR_CALL __stdcall
#else
#define VELKOR_CALL
#endif

extern "C" {
int32_t VELKOR_CALL krnOpen(const char* name, int32_t flags, int32_t mode);
int32_t VELKOR_CALL krnClose(int32_t handle);
int32_t VELKOR_CALL krnRead(int32_t handle, void* buffer, int32_t count);
int32_t VELKOR_CALL krnSeek(int32_t handle, int32_t offset, int32_t origin);
int32_t VELKOR_CALL krnWrite(int32_t handle, const void* bytes, int32_t count);
uint32_t VELKOR_CALL krnMakeColourTable(const void* entries, int32_t count);
}

// The colour entries behind a handle, as the host keeps them (4 bytes each).
// Returns the entry count, or -1 for an unknown handle.
extern "C" int32_t velkorColourTableEntries(uint32_t handle, uint8_t* out, int32_t capacity);

#if !defined(_WIN32)
// A Windows-style host kernel separates folders with a backslash. On POSIX the
// stand-in does so too once its host asks (1), so that a host can hand the
// module names whose last component, after the last backslash, is the file's
// base name. Off (0) at start: names are then taken as they are.
extern "C" void velkorBackslashSeparatesFolders(int32_t on);
#endif

// While set, an open of exactly `name` (as the module hands it) reaches the
// file `actual` instead. A host that replaces a file only once it is complete
// hands the module the target's own name, from which the module writes its
// names, and lets the bytes go to a temporary beside it. A null `actual` ends
// the mapping. Returns 0, or -1 when no more mappings can be held.
extern "C" int32_t velkorRedirectOpen(const char* name, const char* actual);
