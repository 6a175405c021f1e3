// Steps of the entry points that are not part of the reader or the writer.
#pragma once

#include <stdint.h>

#include "xbmfilter.h"

// 1 when the file starts like a DXF drawing, RES_NOT_XBM when it does not,
// RES_NO_MEMORY when the sample buffer cannot be had.
int32_t xbmLooksLikeDxf(int32_t handle);

// Rows of an image: its width for view codes 4, 5, 7 and 8, its height otherwise.
int32_t imageRowCount(const ImageDescription* image);

// Below this much pixel data the wide steps save less than asking the
// processor for them costs (a CPUID takes microseconds in a virtual machine).
constexpr int64_t WIDE_STEPS_MIN_BYTES = 4096;

// The identifier buffer: the longest last component taken, and its NUL.
constexpr uint32_t XBM_IDENTIFIER_CAPACITY = 256;
// The writer formats the array head (33 characters + identifier) into 256 bytes.
constexpr uint32_t XBM_MAX_IDENTIFIER = XBM_IDENTIFIER_MOST;

// Derives the names' identifier from a file name into a 256-byte buffer.
void xbmIdentifierFromPath(const char* fileName, char* identifier);

// Export attribute for the Linux build; the Windows build exports through its .def.
// Windows hosts built with other compilers keep the stack only 4-byte aligned:
// the entry points align it again, so that nothing below them depends on the
// caller for the SSE2 steps' sake.
#if defined(_WIN32)
#define XBM_EXPORT __attribute__((force_align_arg_pointer))
#else
#define XBM_EXPORT __attribute__((visibility("default")))
#endif
