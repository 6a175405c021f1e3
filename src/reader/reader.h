// The XBM reader: line reader, integer parser, header scan and row decoder.
#pragma once

#include <stdint.h>

#include "reader/cpu_features.h"
#include "reader/xbm_header.h"

// Reads one normalised text line at the current position into buffer.
// On RES_OK, character k of the text is the file byte at the read start + k,
// and *consumed tells how far the position moved past the read start: the
// text's length + 1 for a line that ended (at a line end or at the data's
// end), the text's length alone for an over-long line cut after a comma, so
// that reading resumes at the byte right after that comma.
int32_t xbmReadLine(int32_t handle, char* buffer, int32_t capacity, int32_t* consumed);
// The same, with the steps the processor's features (XBM_CPU_*) allow.
int32_t xbmReadLineWith(int32_t handle, char* buffer, int32_t capacity, int32_t* consumed,
                        uint32_t cpu);

// strtol rules with base 0 on 32-bit values, except that "0x" without a hex
// digit after it is no number. *end (when given) is the first byte not taken,
// and equals text when no number stands there.
int32_t xbmParseInteger(const char* text, const char** end);

// Fills header from the start of the file and puts the position back.
int32_t xbmScanHeader(int32_t handle, XbmHeader* header);

// Decodes the next row of the pixel array into row (rowLength bytes).
int32_t xbmDecodeRow(int32_t handle, const XbmHeader* header, uint8_t* row, uint32_t rowLength,
                     uint8_t elementKind);
// The same, with the steps the processor's features (XBM_CPU_*) allow.
int32_t xbmDecodeRowWith(int32_t handle, const XbmHeader* header, uint8_t* row,
                         uint32_t rowLength, uint8_t elementKind, uint32_t cpu);

// Bytes in a row of the given width: (width + 7) / 8 in wrapping 32-bit
// signed arithmetic, the division truncating toward zero.
inline int32_t xbmRowLength(int32_t width) {
    return static_cast<int32_t>(static_cast<uint32_t>(width) + 7u) / 8;
}
