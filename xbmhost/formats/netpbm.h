// Netpbm's formats: PBM (P1, P4), PGM (P2, P5), PPM (P3, P6) and PAM (P7) in,
// PBM (P4) out. PBM rows have the module's row packing, pixel 0 in the most
// significant bit, 1 black; the other formats arrive as grey levels.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

#include "base/byte_source.h"
#include "picture/grey_image.h"
#include "host_session.h"

// A picture as a reader delivers it: 1-bit (PBM) or in grey levels.
struct Picture {
    bool oneBit = false;
    HostBitmap bits; // oneBit
    GreyImage grey;  // otherwise
};

// Reads a netpbm file from its first byte, transparent PAM pixels laid over the background
// level. On failure returns false with a plain-words reason.
bool netpbmRead(ByteSource* f, uint8_t background, Picture* picture, std::string* error);

// Writes the P4 header; rows follow with pbmWriteRow.
bool pbmWriteHeader(FILE* f, int32_t width, int32_t height);
// Writes one row, its padding bits beyond the width cleared.
bool pbmWriteRow(FILE* f, const uint8_t* row, int32_t width);
