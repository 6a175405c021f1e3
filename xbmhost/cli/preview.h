// A terminal preview of a 1-bit image that arrives row by row: each character
// stands for two pixel rows (half blocks), scaled down to fit the terminal.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <vector>

struct Preview {
    FILE* out;
    bool ascii;
    int32_t width;
    int32_t scale;                      // source pixels per character cell side
    int32_t columns;                    // characters per line
    int32_t bandRow;                    // source rows gathered into the current band
    std::vector<uint32_t> upper, lower; // set pixels per cell of the band's two halves
};

// Sets up a preview of an image of the given width for a terminal of maxColumns.
void previewStart(Preview* p, FILE* out, int32_t width, int32_t maxColumns, bool ascii);
void previewRow(Preview* p, const uint8_t* row);
void previewFinish(Preview* p);
