// The rows of a BMP picture of a colour table: 1, 4 or 8 bits a pixel, as
// they are stored, or coded in runs (RLE8, RLE4). Every index reads the
// table of 256 greys it is given, whose entries past the file's own table
// are black, as browsers draw them: no index reads beyond it. Every run and
// move is clipped to the picture; pixels a coded picture leaves out (moved
// over, or after an early end of line or of the picture) are transparent,
// as browsers show them, and so take the background.
#pragma once

#include <stddef.h>
#include <stdint.h>

enum class BmpCoding { Plain, Rle8, Rle4 };

struct BmpIndexedLayout {
    int32_t width = 0;
    int32_t height = 0;   // rows, > 0
    bool topDown = false; // rows from the top (plain rows only, in practice)
    int bits = 8;         // 1, 4 or 8
    BmpCoding coding = BmpCoding::Plain;
};

// The greys of a colour table of entries of entrySize bytes (blue, green,
// red, and a fourth byte unused when 4), at most 256; the rest black.
void bmpTableGreys(const uint8_t* table, size_t entries, size_t entrySize, uint8_t grey[256]);

// The bytes a layout's rows may take at most in the file: for plain rows
// exactly their size, for runs the most any encoder needs (a run of one
// pixel is two bytes, each row ends with two).
uint64_t bmpRowBytesMost(const BmpIndexedLayout& layout);

// True when data[0..size) holds the whole picture: every plain row, or runs
// that reach its end. A dry run, so that a file cut short is refused before
// the picture is allocated. False with *why as bmpIndexedRows gives it.
bool bmpIndexedComplete(const uint8_t* data, size_t size, const BmpIndexedLayout& layout,
                        const char** why);

// Decodes the rows in data[0..size) into level (width * height grey
// levels, rows from the top). False with *why (a reason in words) when the
// data ends before the picture does, or when interrupted ("interrupted").
bool bmpIndexedRows(const uint8_t* data, size_t size, const BmpIndexedLayout& layout,
                    const uint8_t grey[256], uint8_t background, uint8_t* level,
                    const char** why);
