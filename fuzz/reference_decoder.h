// A plain model of the reader's line and row rules, written for clarity, not
// speed: the fuzzer compares every row the module delivers with it.
#pragma once

#include <stdint.h>

// One text line at the handle's position, by the line rules; 1 or a failure code.
int32_t referenceReadLine(int32_t handle, char* buffer, int32_t* consumed);
// One row by the row rules, including the hand-back; 1 or a failure code.
int32_t referenceDecodeRow(int32_t handle, uint8_t* row, uint32_t rowLength, bool sixteenBit);
