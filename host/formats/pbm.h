// Netpbm's 1-bit format: P1 (plain) and P4 (raw) in, P4 out. Its P4 rows have
// the module's row packing, pixel 0 in the most significant bit, 1 black.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>
#include <vector>

#include "host_session.h"

// Reads a PBM from f. On failure returns false with a plain-words reason.
bool pbmRead(FILE* f, HostBitmap* image, std::string* error);

// Writes the P4 header; rows follow with pbmWriteRow.
bool pbmWriteHeader(FILE* f, int32_t width, int32_t height);
// Writes one row, its padding bits beyond the width cleared.
bool pbmWriteRow(FILE* f, const uint8_t* row, int32_t width);
