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

// The first frame; *moreFrames tells whether others follow it. Its
// transparent colour, and what the frame does not cover, take the background.
bool gifRead(ByteSource* in, uint8_t background, GreyImage* image, bool* moreFrames,
             std::string* error);

bool bmpRead(ByteSource* in, uint8_t background, GreyImage* image, std::string* error);
