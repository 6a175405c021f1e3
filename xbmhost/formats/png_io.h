// PNG in and out through the platform's own PNG support: libspng on Linux, the
// Windows Imaging Component on Windows. Images are 1-bit in the module's row
// packing (pixel 0 in the most significant bit, a set bit black).
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <string>

#include "picture/grey_image.h"
#include "host_session.h"

// Reads a PNG of any colour type and depth from in, as grey levels: each
// pixel's luminance laid over white by its transparency (fully transparent
// pixels are white). On failure returns false with the PNG library's reason.
bool pngRead(FILE* in, GreyImage* image, std::string* error);

// Writes a 1-bit greyscale PNG, black ink on white, one row at a time.
struct PngWriter;
PngWriter* pngWriterStart(FILE* out, int32_t width, int32_t height, std::string* error);
bool pngWriterRow(PngWriter* writer, const uint8_t* row, std::string* error);
// Completes the file after the last row and releases the writer.
bool pngWriterFinish(PngWriter* writer, std::string* error);
// Releases a writer whose output is given up.
void pngWriterAbandon(PngWriter* writer);

// The luminance 0-255 of a colour laid over white by its opacity alpha (0-255).
inline int pngLuminanceOverWhite(int red, int green, int blue, int alpha) {
    const int luminance = (77 * red + 150 * green + 29 * blue + 128) >> 8;
    return (luminance * alpha + 255 * (255 - alpha) + 127) / 255;
}
