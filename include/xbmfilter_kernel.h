/*
 * The host kernel the module reaches every file through: six operations and
 * the values it passes to them. On Windows the module imports them from
 * VELKOR32.dll by ordinal (the numbers below); on Linux it leaves them
 * undefined, and the process that loads it must define and export them (link
 * the program with -rdynamic, or load a library that defines them first).
 *
 * Open flags and permission modes are the Windows C runtime's low-level open
 * values, so that a kernel built on that runtime passes them on unchanged.
 * All arguments and results are 32 bits; handles, offsets and counts are
 * signed. This header compiles as C99 or later and as C++98 or later.
 */
#ifndef XBMFILTER_KERNEL_H
#define XBMFILTER_KERNEL_H

#include <stdint.h>

enum {
    KRN_OPEN_READ_ONLY = 0x0000,
    KRN_OPEN_WRITE_ONLY = 0x0001,
    KRN_OPEN_READ_WRITE = 0x0002,
    KRN_OPEN_APPEND = 0x0008,
    KRN_OPEN_CREATE = 0x0100,   /* create the file when it is missing */
    KRN_OPEN_TRUNCATE = 0x0200, /* empty the file when it is there */
    KRN_OPEN_EXCLUSIVE = 0x0400,
    KRN_OPEN_BINARY = 0x8000, /* no line-end translation */

    KRN_MODE_READ = 0x100,  /* _S_IREAD: a created file may be read */
    /* _S_IWRITE: a created file may be written (and, on Windows, read). Every
     * save passes it. To POSIX open the same number is 0200, write-only for
     * the owner: a POSIX kernel creates the file with 0666, which the umask
     * narrows (0644 under 022). */
    KRN_MODE_WRITE = 0x080,

    KRN_SEEK_START = 0,
    KRN_SEEK_CURRENT = 1,
    KRN_SEEK_END = 2
};

#if defined(_WIN32)
#define XBM_KERNEL_CALL __stdcall
#else
#define XBM_KERNEL_CALL
#endif
/* What a declaration carries besides its calling convention: the module
 * defines it as __declspec(dllimport); a host may leave it empty. */
#ifndef XBM_KERNEL_API
#define XBM_KERNEL_API
#endif

#if defined(__cplusplus)
extern "C" {
#endif

/* 189. A handle, 0 or more, or a negative value when the file cannot be
 * opened. The module opens to load with KRN_OPEN_BINARY and KRN_MODE_READ (an
 * existing file, read only) and to save with BINARY | READ_WRITE | CREATE |
 * TRUNCATE and KRN_MODE_WRITE. */
XBM_KERNEL_API int32_t XBM_KERNEL_CALL krnOpen(const char* name, int32_t flags, int32_t mode);
/* 188. Releases the handle; the module does not use the answer. */
XBM_KERNEL_API int32_t XBM_KERNEL_CALL krnClose(int32_t handle);
/* 190. Reads at the position and moves past what it delivered: the count
 * delivered, 0 at the end, -1 on error. The module asks for 255 or 1024 bytes. */
XBM_KERNEL_API int32_t XBM_KERNEL_CALL krnRead(int32_t handle, void* buffer, int32_t count);
/* 191. Moves from KRN_SEEK_START or KRN_SEEK_CURRENT and answers the new
 * position, negative on failure; offset 0 from the current position reports
 * it. A position past the end is allowed; a read there delivers 0 bytes. */
XBM_KERNEL_API int32_t XBM_KERNEL_CALL krnSeek(int32_t handle, int32_t offset, int32_t origin);
/* 192. Writes at the position and moves past what it wrote: the count
 * written. Any other answer fails the save. Pieces are at most 1024 bytes. */
XBM_KERNEL_API int32_t XBM_KERNEL_CALL krnWrite(int32_t handle, const void* bytes, int32_t count);
/* 163. Copies count entries of 4 bytes each (blue, green, red, 0) and answers a
 * handle the host knows the table by. The entries are valid only during the
 * call; the module stores the handle in the image's description and never
 * tests or releases it. */
XBM_KERNEL_API uint32_t XBM_KERNEL_CALL krnMakeColourTable(const void* entries, int32_t count);

#if defined(__cplusplus)
}
#endif

#endif /* XBMFILTER_KERNEL_H */
