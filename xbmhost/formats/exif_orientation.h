// The EXIF Orientation tag, read from a picture's own bytes on every build:
// how the stored rows are to be turned to be shown (1 as stored, 2-8 the
// mirrors and turns of the tag's definition). Browsers apply it from a
// JPEG's APP1 segment and a PNG's eXIf chunk; so does the converter.
#pragma once

#include <stddef.h>
#include <stdint.h>

// The tag in an EXIF block: a TIFF header ("II*\0" or "MM\0*") and the first
// IFD, with or without the "Exif\0\0" that opens a JPEG's APP1. 1 when the
// block has no such tag, holds another value or is damaged: a tag that
// cannot be read is as if absent, never a reason to refuse the picture.
int exifOrientation(const uint8_t* exif, size_t size);

// The tag of a whole JPEG file, from its first APP1 segment that is EXIF,
// among the markers before the first scan.
int jpegFileOrientation(const uint8_t* file, size_t size);

// The tag of a whole PNG file, from an eXIf chunk before the first IDAT (the
// one place a decoder that reads as the rows arrive can apply it).
int pngFileOrientation(const uint8_t* file, size_t size);
