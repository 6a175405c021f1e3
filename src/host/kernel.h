// The six host kernel operations the module imports from VELKOR32. Files are
// reached only through these; see docs/host-guide.md for what each must do.
#pragma once

#include <stdint.h>

#if defined(_WIN32)
#define KRN_IMPORT __declspec(dllimport)
#define KRN_CALL __stdcall
#else
#define KRN_IMPORT
#define KRN_CALL
#endif

// Open flags and permission modes: the low-level runtime open values.
constexpr int32_t KRN_OPEN_BINARY = 0x8000;
constexpr int32_t KRN_OPEN_READ_WRITE = 0x0002;
constexpr int32_t KRN_OPEN_CREATE = 0x0100;
constexpr int32_t KRN_OPEN_TRUNCATE = 0x0200;
constexpr int32_t KRN_MODE_READ = 0x100;
constexpr int32_t KRN_MODE_WRITE = 0x80;

constexpr int32_t KRN_SEEK_START = 0;
constexpr int32_t KRN_SEEK_CURRENT = 1;

extern "C" {
KRN_IMPORT int32_t KRN_CALL krnOpen(const char* name, int32_t flags, int32_t mode);
KRN_IMPORT int32_t KRN_CALL krnClose(int32_t handle);
KRN_IMPORT int32_t KRN_CALL krnRead(int32_t handle, void* buffer, int32_t count);
KRN_IMPORT int32_t KRN_CALL krnSeek(int32_t handle, int32_t offset, int32_t origin);
KRN_IMPORT int32_t KRN_CALL krnWrite(int32_t handle, const void* bytes, int32_t count);
KRN_IMPORT uint32_t KRN_CALL krnMakeColourTable(const void* entries, int32_t count);
}
