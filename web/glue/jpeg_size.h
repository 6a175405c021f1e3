// A JPEG's size from its header alone, so that opening a photo does not
// decode it: the first conversion decodes it at the scale its size needs.
#pragma once

#include <stddef.h>
#include <stdint.h>

// true with the picture's stored width and height; false when libjpeg does
// not read the header (a full read then gives the converter's message).
bool jpegHeaderSize(const uint8_t* bytes, size_t size, int32_t* width, int32_t* height);
