// The module's record of an XBM header: filled by the header scan for the
// information query and the load, and by the save for the writer.
#pragma once

#include <stdint.h>

constexpr uint8_t XBM_ELEMENT_16 = 0; // "short" arrays: 16-bit values
constexpr uint8_t XBM_ELEMENT_8 = 1;  // "char" arrays: 8-bit values

struct XbmHeader {
    const char* identifier; // prefix of the image's names; null after a scan returns
    int32_t width;
    int32_t height;
    uint8_t elementKind;
    int32_t dataOffset; // file offset of the first byte after the array's "{"
    uint32_t invert;    // writer only: non-zero inverts every byte written
};

// Working buffers: a text line, a define name, an identifier, a formatted piece.
constexpr int32_t XBM_LINE_CAPACITY = 256;
