// Stand-in host kernel VELKOR32: the six operations the module imports, over
// real files, and two calls of its own for hosts and tests.
#pragma once

#include <stdint.h>

#include "xbmfilter_kernel.h"

// The six operations are declared in xbmfilter_kernel.h. What the stand-in
// answers, beyond what that header asks:
//   krnOpen             -1 with errno saying why; line ends are never translated,
//                       and a flag outside xbmfilter_kernel.h is refused. A
//                       backslash separates folders, as in a Windows kernel,
//                       on every platform: on POSIX each one is read as '/', so
//                       a name holding a backslash of its own cannot be opened
//                       there (hostkit's hostNameForModule refuses it)
//   krnClose            0, or -1 when bytes still held for the file could not be
//                       written or the file could not be closed; the handle is
//                       released either way
//   krnRead             fewer bytes than asked only at the end
//   krnSeek             -1 with the position unchanged
//   krnWrite            -1 on failure, and after a failure the handle writes no more
//   krnMakeColourTable  1 or more for at most 256 entries, 0 when refused; equal
//                       tables share one handle: tables never change once made
// An open, read or write that waits (on a FIFO, a pipe, a terminal) and is
// interrupted by a signal whose handler was installed without SA_RESTART
// fails with errno EINTR rather than waiting on.
#if defined(_WIN32)
#define VELKOR_CALL __stdcall
#else
#define VELKOR_CALL
#endif

// The entries behind a colour-table handle, up to capacity of them copied to
// out. Returns the table's entry count, or -1 for an unknown handle.
extern "C" int32_t velkorColourTableEntries(uint32_t handle, uint8_t* out, int32_t capacity);
