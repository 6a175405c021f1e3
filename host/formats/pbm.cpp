/*
 * Turns PBM files into packed 1-bit rows in a HostBitmap, and packed rows back into a raw PBM.
 * Reading parses the header byte by byte and has the size checked before memory for the pixels is
 * set aside. It then takes raw rows in one read or packs text digits one at a time. Writing goes
 * row by row: pbmWriteHeader comes first, then each row through pbmWriteRow with the same width.
 */
#include "pbm.h"

#include <ctype.h>
#include <string.h>

#include "image_limits.h"

namespace {

// Skips white space and comments, which run from '#' to the end of the line.
int skipSpace(FILE* f) {
    int c = fgetc(f);
    for (;;) {
        if (c == '#') {
            while (c != EOF && c != '\n' && c != '\r')
                c = fgetc(f);
        } else if (c != EOF && isspace(c)) {
            c = fgetc(f);
        } else {
            return c;
        }
    }
}

// The limit is tested after every digit, so v never passes 2147483647 * 10 + 9, which 64 bits hold
// easily. *value is set only on success.
bool readNumber(FILE* f, int32_t* value) {
    int c = skipSpace(f);
    if (c == EOF || !isdigit(c)) return false;
    int64_t v = 0;
    while (c != EOF && isdigit(c)) {
        v = v * 10 + (c - '0');
        if (v > INT32_MAX) return false;
        c = fgetc(f);
    }
    // The byte after the number goes back to the stream: after the height of a P4 file it is the
    // white space that pbmRead still has to find.
    if (c != EOF) ungetc(c, f);
    *value = static_cast<int32_t>(v);
    return true;
}

} // namespace

bool pbmRead(FILE* f, HostBitmap* image, std::string* error) {
    const int p = fgetc(f);
    const int kind = fgetc(f);
    if (p != 'P' || (kind != '1' && kind != '4')) {
        *error = "not a PBM file (P1 or P4)";
        return false;
    }
    int32_t width = 0, height = 0;
    if (!readNumber(f, &width) || !readNumber(f, &height)) {
        *error = "the PBM header has no valid width and height";
        return false;
    }
    std::string why;
    if (!imageSizeAllowed(width, height, &why)) {
        *error = "the PBM image " + why;
        return false;
    }
    const int32_t rowLength = hostRowLength(width);
    image->width = width;
    image->height = height;
    image->bits.clear();
    if (kind == '4') {
        // One white space byte ends the header.
        const int c = fgetc(f);
        if (c == EOF || !isspace(c)) {
            *error = "the PBM header does not end in white space";
            return false;
        }
        image->bits.assign(static_cast<size_t>(rowLength) * static_cast<size_t>(height), 0);
        if (fread(image->bits.data(), 1, image->bits.size(), f) != image->bits.size()) {
            *error = "the PBM file ends before its last row";
            return false;
        }
        // Padding bits carry no pixels; keep them clear in what is saved.
        const uint8_t mask = static_cast<uint8_t>(0xFF00u >> (width - (rowLength - 1) * 8));
        // With 10 pixels in 2 bytes the last byte uses 2 bits: 0xFF00 >> 2 is 0x3FC0, cut to the
        // mask 0xC0. A full last byte gives 0xFF.
        for (int32_t y = 0; y < height; ++y) {
            image->bits[static_cast<size_t>(y + 1) * static_cast<size_t>(rowLength) - 1] &= mask;
        }
        return true;
    }
    image->bits.assign(static_cast<size_t>(rowLength) * static_cast<size_t>(height), 0);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = &image->bits[static_cast<size_t>(y) * static_cast<size_t>(rowLength)];
        for (int32_t x = 0; x < width; ++x) {
            // Plain pixels need no space between them: each call returns one character, so 0110 is
            // four pixels.
            const int c = skipSpace(f);
            if (c != '0' && c != '1') {
                *error = c == EOF ? "the PBM file ends before its last row"
                                  : "the PBM pixels hold something other than 0 and 1";
                return false;
            }
            // Pixel 10 sets 0x80 >> 2, or 0x20, in byte 1. A 0 needs no step, since assign cleared
            // the bits.
            if (c == '1') row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | (0x80u >> (x & 7)));
        }
    }
    return true;
}

bool pbmWriteHeader(FILE* f, int32_t width, int32_t height) {
    // The last line end is the single white space byte that must stand before P4 pixels.
    return fprintf(f, "P4\n%d %d\n", width, height) > 0;
}

// Rows are written by the one thread that converts the picture: the stream
// needs no lock per row (which glibc takes once the process has a second thread).
#if defined(__GLIBC__)
#define XBM_FWRITE fwrite_unlocked
#define XBM_FPUTC fputc_unlocked
#else
#define XBM_FWRITE fwrite
#define XBM_FPUTC fputc
#endif

bool pbmWriteRow(FILE* f, const uint8_t* row, int32_t width) {
    const int32_t length = hostRowLength(width);
    if (length == 0) return true;
    // The padding is cleared in a copy, as the row belongs to the caller; the bytes before it go
    // out unchanged.
    uint8_t last = row[length - 1];
    const int32_t usedBits = width - (length - 1) * 8;
    last = static_cast<uint8_t>(last & (0xFF00u >> usedBits));
    if (length > 1 &&
        XBM_FWRITE(row, 1, static_cast<size_t>(length - 1), f) != static_cast<size_t>(length - 1)) {
        return false;
    }
    return XBM_FPUTC(last, f) != EOF;
}
