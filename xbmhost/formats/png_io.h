// PNG in and out through the platform's own PNG support: libspng on Linux, the
// Windows Imaging Component on Windows. Images are 1-bit in the module's row
// packing (pixel 0 in the most significant bit, a set bit black).
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

#include "base/byte_source.h"
#include "picture/grey_image.h"
#include "host_session.h"

// Reads a PNG of any colour type and depth from its first byte, as grey levels: each
// pixel's luminance laid over the background level (0-255) by its
// transparency (fully transparent pixels take the background's level). On
// failure returns false with the PNG library's reason.
bool pngRead(ByteSource* in, uint8_t background, GreyImage* image, std::string* error);

// Writes a 1-bit greyscale PNG, black ink on white, one row at a time.
struct PngWriter;
PngWriter* pngWriterStart(FILE* out, int32_t width, int32_t height, std::string* error);
bool pngWriterRow(PngWriter* writer, const uint8_t* row, std::string* error);
// Completes the file after the last row.
bool pngWriterFinish(PngWriter* writer, std::string* error);
// Releases the writer, finished or given up (null: nothing).
void pngWriterFree(PngWriter* writer);

// The luminance 0-255 of a colour.
inline int pngLuminance(int red, int green, int blue) {
    return (77 * red + 150 * green + 29 * blue + 128) >> 8;
}

// The luminance 0-255 of a colour laid over the background's luminance by its
// opacity alpha (0-255). In 8-bit levels as they are encoded, as the readers
// have always laid pixels over white.
inline int pngLuminanceOver(int red, int green, int blue, int alpha, int background) {
    return (pngLuminance(red, green, blue) * alpha + background * (255 - alpha) + 127) / 255;
}
