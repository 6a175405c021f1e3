/*
 * The values the module passes to the host kernel's krnOpen and krnSeek.
 * Open flags and permission modes are the Windows C runtime's low-level open
 * values, so that a kernel built on that runtime passes them on unchanged.
 * The module, the stand-in kernel and the host helpers take them from here.
 * This header compiles as C and C++.
 */
#ifndef XBMFILTER_KERNEL_H
#define XBMFILTER_KERNEL_H

enum {
    KRN_OPEN_READ_ONLY = 0x0000,
    KRN_OPEN_WRITE_ONLY = 0x0001,
    KRN_OPEN_READ_WRITE = 0x0002,
    KRN_OPEN_APPEND = 0x0008,
    KRN_OPEN_CREATE = 0x0100,   /* create the file when it is missing */
    KRN_OPEN_TRUNCATE = 0x0200, /* empty the file when it is there */
    KRN_OPEN_EXCLUSIVE = 0x0400,
    KRN_OPEN_BINARY = 0x8000, /* no line-end translation */

    KRN_MODE_READ = 0x100,  /* a created file may be read */
    KRN_MODE_WRITE = 0x080, /* a created file may be written */

    KRN_SEEK_START = 0,
    KRN_SEEK_CURRENT = 1,
    KRN_SEEK_END = 2
};

#endif
