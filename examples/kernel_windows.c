/*
 * The six kernel operations for Windows, in a DLL named VELKOR32.dll that the
 * module imports by ordinal (VELKOR32.def beside this file numbers them). A
 * handle is a C runtime file descriptor. The module's open flags and modes are
 * this runtime's own (_O_RDWR, _O_CREAT, _S_IWRITE, ...), so they are passed
 * on as they are; mode 0x80, _S_IWRITE, makes a file that may be written (and,
 * as every Windows file, read). Build lines: in consumer.c.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "xbmfilter_kernel.h"

int32_t XBM_KERNEL_CALL krnOpen(const char* name, int32_t flags, int32_t mode) {
    if (name == NULL) return -1;
    /* Always binary, so that positions are the file's bytes. */
    return _open(name, flags | _O_BINARY | _O_NOINHERIT, mode & (_S_IREAD | _S_IWRITE));
}

int32_t XBM_KERNEL_CALL krnClose(int32_t handle) {
    return _close(handle) == 0 ? 0 : -1;
}

int32_t XBM_KERNEL_CALL krnRead(int32_t handle, void* buffer, int32_t count) {
    if (count < 0) return -1;
    return _read(handle, buffer, (unsigned)count);
}

int32_t XBM_KERNEL_CALL krnSeek(int32_t handle, int32_t offset, int32_t origin) {
    const __int64 position = _lseeki64(handle, offset, origin);
    /* The module's positions are 32-bit: a larger one is a failure, not a wrap. */
    if (position < 0 || position > INT32_MAX) return -1;
    return (int32_t)position;
}

int32_t XBM_KERNEL_CALL krnWrite(int32_t handle, const void* bytes, int32_t count) {
    if (count < 0) return -1;
    return _write(handle, bytes, (unsigned)count);
}

/* This host keeps no palettes: the module stores the answer and never reads it. */
uint32_t XBM_KERNEL_CALL krnMakeColourTable(const void* entries, int32_t count) {
    (void)entries;
    (void)count;
    return 1;
}
