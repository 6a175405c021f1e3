// The six host kernel operations the module imports from VELKOR32. Files are
// reached only through these; see docs/host-guide.md for what each must do.
#pragma once

#include <stdint.h>

#include "xbmfilter_kernel.h"

#if defined(_WIN32)
#define KRN_IMPORT __declspec(dllimport)
#define KRN_CALL __stdcall
#else
#define KRN_IMPORT
#define KRN_CALL
#endif

extern "C" {
KRN_IMPORT int32_t KRN_CALL krnOpen(const char* name, int32_t flags, int32_t mode);
KRN_IMPORT int32_t KRN_CALL krnClose(int32_t handle);
KRN_IMPORT int32_t KRN_CALL krnRead(int32_t handle, void* buffer, int32_t count);
KRN_IMPORT int32_t KRN_CALL krnSeek(int32_t handle, int32_t offset, int32_t origin);
KRN_IMPORT int32_t KRN_CALL krnWrite(int32_t handle, const void* bytes, int32_t count);
KRN_IMPORT uint32_t KRN_CALL krnMakeColourTable(const void* entries, int32_t count);
}
