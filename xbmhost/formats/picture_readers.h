// The readers of JPEG, GIF and BMP: libjpeg-turbo, giflib and stb_image on
// Linux, the Windows Imaging Component on Windows. Each reads in from its
// first byte and delivers grey levels as the PNG reader does (luminance laid
// over the background level by transparency), checks the size against the limits before any
// allocation for it, and looks at interrupted() once a row.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

#include "formats/png_io.h"
#include "picture/grey_image.h"

// sideNeeded > 0 lets a big picture be decoded at 1/2, 1/4 or 1/8 of its size
// (the decoder's own scaled inverse DCT) as long as both sides stay at least
// twice sideNeeded; 0 decodes at full size.
bool jpegRead(ByteSource* in, int32_t sideNeeded, GreyImage* image, std::string* error);

// The shrink jpegRead decodes a width x height JPEG at: the largest of 1/2,
// 1/4 and 1/8 that keeps both sides at least twice the side needed.
inline unsigned jpegShrinkFor(uint32_t width, uint32_t height, int32_t sideNeeded) {
    if (sideNeeded <= 0) return 1;
    const uint64_t least = 2 * static_cast<uint64_t>(sideNeeded);
    unsigned shrink = 1;
    while (shrink < 8 && (width + 2 * shrink - 1) / (2 * shrink) >= least &&
           (height + 2 * shrink - 1) / (2 * shrink) >= least)
        shrink *= 2;
    return shrink;
}

// The first frame; *moreFrames tells whether others follow it. Its
// transparent colour, and what the frame does not cover, take the background.
bool gifRead(ByteSource* in, uint8_t background, GreyImage* image, bool* moreFrames,
             std::string* error);

bool bmpRead(ByteSource* in, uint8_t background, GreyImage* image, std::string* error);
