// The XBM writer: the header text, then each row's values, then the closing.
#pragma once

#include <stdint.h>

#include "reader/xbm_header.h"

// Moves to the start of the file and writes both defines and the array head.
int32_t xbmWriteHeader(int32_t handle, const XbmHeader* header);

// Appends one row's items; the last row also closes the array.
int32_t xbmWriteRow(int32_t handle, const XbmHeader* header, const uint8_t* row,
                    uint32_t dataLength, uint32_t lastRow);
// The same, with the steps the processor's features (XBM_CPU_*) allow.
int32_t xbmWriteRowWith(int32_t handle, const XbmHeader* header, const uint8_t* row,
                        uint32_t dataLength, uint32_t lastRow, uint32_t cpu);
