/*
 * Parses a netpbm byte stream into packed 1-bit rows or one grey byte per pixel, and writes 1-bit
 * pictures back out as P4. netpbmRead takes the two magic bytes, then sends P1 and P4 to readPbm
 * and the rest to readSamples, with a SampleLayout filled from the header. The steps share the
 * position of one ByteSource, so each must leave it exactly where the next begins. Size and pixels
 * are stored in the result after the last pixel is read, so a failed read changes nothing in it
 * but oneBit.
 */
#include "formats/netpbm.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "base/image_limits.h"
#include "formats/png_io.h"
#include "platform/interrupts.h"

namespace {

// Skips white space and comments, which run from '#' to the end of the line.
int skipSpace(ByteSource* f) {
    // The byte returned is already consumed; a caller that does not use it has to put it back. A
    // comment's line end is left in c and skipped as white space on the next turn.
    int c = sourceByte(f);
    for (;;) {
        if (c == '#') {
            while (c != EOF && c != '\n' && c != '\r')
                c = sourceByte(f);
        } else if (c != EOF && isspace(c)) {
            c = sourceByte(f);
        } else {
            return c;
        }
    }
}

bool readNumber(ByteSource* f, int32_t* value) {
    int c = skipSpace(f);
    if (c == EOF || !isdigit(c)) return false;
    int64_t v = 0;
    while (c != EOF && isdigit(c)) {
        v = v * 10 + (c - '0');
        // Tested after every digit, so v stays far inside 64 bits however long the number:
        // 2147483647 passes, 2147483648 is refused.
        if (v > INT32_MAX) return false;
        c = sourceByte(f);
    }
    // The byte after the digits may be the one white space that ends a raw header. Put back, it is
    // there for the caller's own check: after "255\n" the line feed is read again by netpbmRead.
    if (c != EOF) sourceUnread(f, c);
    *value = static_cast<int32_t>(v);
    return true;
}

// As fgets: up to size - 1 bytes, through the first line feed, terminated;
// false when the end comes before any byte.
bool readLine(ByteSource* f, char* line, size_t size) {
    size_t n = 0;
    // One byte is kept for the terminator, so size must be at least 1. A line longer than size - 1
    // bytes comes in pieces, the rest with the next call.
    while (n + 1 < size) {
        const int c = sourceByte(f);
        if (c == EOF) break;
        line[n++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    line[n] = '\0';
    return n > 0;
}

} // namespace

namespace {

// Raw rows are read this many at a time, the picture growing as they come:
// a file that ends early costs no more than what it holds, and a stop is seen
// between reads.
constexpr size_t READ_CHUNK_BYTES = size_t(1) << 20;

bool readPbm(ByteSource* f, int kind, HostBitmap* image, std::string* error) {
    int32_t width = 0, height = 0;
    if (!readNumber(f, &width) || !readNumber(f, &height)) {
        *error = "the PBM header has no valid width and height";
        return false;
    }
    std::string why;
    // The limits are checked before the sizes below are multiplied and memory is reserved, since
    // both numbers come straight from the file.
    if (!imageSizeAllowed(width, height, &why)) {
        *error = "the PBM image " + why;
        return false;
    }
    const size_t rowLength = static_cast<size_t>(hostRowLength(width));
    const size_t total = rowLength * static_cast<size_t>(height);
    std::vector<uint8_t> bits;
    // With the whole capacity taken here, the resizes below never move the rows already read.
    bits.reserve(total);
    if (kind == '4') {
        // One white space byte ends the header.
        const int c = sourceByte(f);
        if (c == EOF || !isspace(c)) {
            *error = "the PBM header does not end in white space";
            return false;
        }
        while (bits.size() < total) {
            if (interrupted()) {
                *error = "interrupted";
                return false;
            }
            const size_t done = bits.size();
            // The last read takes just what is left: a total of 2.5 MiB is read as 1, 1 and 0.5
            // MiB. n is never 0, as done is below total inside the loop.
            const size_t n = total - done < READ_CHUNK_BYTES ? total - done : READ_CHUNK_BYTES;
            bits.resize(done + n);
            if (sourceRead(f, &bits[done], n) != n) {
                *error = "the PBM file ends before its last row";
                return false;
            }
        }
        // Padding bits carry no pixels; keep them clear in what is saved.
        const size_t usedBits = static_cast<size_t>(width) - (rowLength - 1) * 8;
        const uint8_t mask = static_cast<uint8_t>(0xFF00u >> usedBits);
        for (size_t y = 0; y < static_cast<size_t>(height); ++y)
            bits[(y + 1) * rowLength - 1] &= mask;
    } else {
        for (int32_t y = 0; y < height; ++y) {
            if (interrupted()) {
                *error = "interrupted";
                return false;
            }
            // New rows start as zeros, so the pixel loop has to set only the black ones.
            bits.resize(bits.size() + rowLength, 0);
            uint8_t* row = &bits[static_cast<size_t>(y) * rowLength];
            for (int32_t x = 0; x < width; ++x) {
                // Each call yields one character, so plain pixels may stand with or without space
                // between them: "0110" is four pixels. readNumber would take it as one number.
                const int c = skipSpace(f);
                if (c != '0' && c != '1') {
                    *error = c == EOF ? "the PBM file ends before its last row"
                                      : "the PBM pixels hold something other than 0 and 1";
                    return false;
                }
                // Pixel 10 goes to byte 1 (10 >> 3) as bit 0x80 >> 2, which is 0x20.
                if (c == '1') row[x >> 3] = static_cast<uint8_t>(row[x >> 3] | (0x80u >> (x & 7)));
            }
        }
    }
    image->width = width;
    image->height = height;
    image->bits = std::move(bits);
    return true;
}

// The samples of one grey, colour or PAM picture, turned into grey levels.
struct SampleLayout {
    const char* format; // "PGM", "PPM" or "PAM", for messages
    // depth counts the samples of one pixel, 1 to 4. readPamHeader sets all four to -1 first, to
    // tell a missing key from a zero.
    int32_t width, height, depth, maxval;
    bool plain;        // samples as decimal text (P2, P3)
    bool colour;       // depth 3 or 4: red, green, blue
    bool alpha;        // the last sample is the opacity
    bool blackAndWhite; // PAM BLACKANDWHITE: 0 black, 1 white
    uint8_t background; // the level transparent pixels take
};

// The next sample, 0 to maxval; false at the end of the data or on a bad one.
bool readSample(ByteSource* f, const SampleLayout& l, int32_t* sample) {
    // Plain samples go through readNumber, so comments between them are skipped too and a minus
    // sign is refused.
    if (l.plain) return readNumber(f, sample) && *sample <= l.maxval;
    const int hi = sourceByte(f);
    if (hi == EOF) return false;
    // A raw sample takes one byte up to maxval 255 and two above it, the high byte first: 0x01
    // 0x2C is 300.
    if (l.maxval < 256) {
        *sample = hi;
    } else {
        const int lo = sourceByte(f);
        if (lo == EOF) return false;
        *sample = hi << 8 | lo;
    }
    return *sample <= l.maxval;
}

int toLevel(int32_t sample, int32_t maxval) {
    // Scales to 0-255, with half of maxval added to round to nearest: 1 of 2 gives (255 + 1) / 2 =
    // 128, and maxval itself gives 255. maxval must not be 0; readSamples sees to that before the
    // first call.
    return static_cast<int>((static_cast<int64_t>(sample) * 255 + maxval / 2) / maxval);
}

bool readSamples(ByteSource* f, const SampleLayout& l, GreyImage* grey, std::string* error) {
    std::string why;
    if (!greyImageSizeAllowed(l.width, l.height, &why)) {
        *error = std::string("the ") + l.format + " image " + why;
        return false;
    }
    // Zero would make toLevel divide by zero, and more than 65535 would not fit the two bytes of a
    // raw sample.
    if (l.maxval < 1 || l.maxval > 65535) {
        *error = std::string("the ") + l.format + " header has no valid maximum value";
        return false;
    }
    const size_t rowLength = static_cast<size_t>(l.width);
    std::vector<uint8_t> levels;
    levels.reserve(rowLength * static_cast<size_t>(l.height));
    // Room for the largest depth: netpbmRead sets 1 or 3, and readPamHeader refuses more than 4.
    int32_t s[4] = {0, 0, 0, 0};
    for (int32_t y = 0; y < l.height; ++y) {
        if (interrupted()) {
            *error = "interrupted";
            return false;
        }
        // Grown a row at a time within the reserved capacity, so rows the file does not hold are
        // never filled in.
        levels.resize(levels.size() + rowLength);
        uint8_t* row = &levels[static_cast<size_t>(y) * rowLength];
        for (size_t x = 0; x < rowLength; ++x) {
            for (int32_t k = 0; k < l.depth; ++k) {
                if (!readSample(f, l, &s[k])) {
                    *error = std::string("the ") + l.format +
                             (sourceAtEnd(f) ? " file ends before its last row"
                                      : " samples hold something other than numbers up to the "
                                        "maximum value");
                    return false;
                }
            }
            // The opacity is sample 1 at depth 2 and sample 3 at depth 4; without one the pixel is
            // fully opaque.
            const int alpha = l.alpha ? toLevel(s[l.depth - 1], l.maxval) : 255;
            // A grey, or a black-and-white PAM whatever its depth, is its first sample thrice.
            int red = l.blackAndWhite ? (s[0] != 0 ? 255 : 0) : toLevel(s[0], l.maxval);
            // Equal parts keep their level, as the luminance weights 77, 150 and 29 add up to 256.
            int green = red, blue = red;
            if (l.colour && !l.blackAndWhite) {
                green = toLevel(s[1], l.maxval);
                blue = toLevel(s[2], l.maxval);
            }
            // A black pixel of opacity 128 over background 255 becomes (0 + 255 * 127 + 127) / 255
            // = 127.
            row[x] = static_cast<uint8_t>(pngLuminanceOver(red, green, blue, alpha, l.background));
        }
    }
    grey->width = l.width;
    grey->height = l.height;
    grey->level = std::move(levels);
    return true;
}

// A PAM header: "KEY VALUE" lines up to ENDHDR.
bool readPamHeader(ByteSource* f, SampleLayout* l, std::string* error) {
    char line[256];
    std::string tupleType;
    l->width = l->height = l->depth = l->maxval = -1;
    for (;;) {
        if (!readLine(f, line, sizeof line)) {
            *error = "the PAM header ends before ENDHDR";
            return false;
        }
        char key[32] = "";
        char value[64] = "";
        // The widths leave room for each terminator. A blank line yields no key and is skipped; a
        // key alone leaves value empty.
        if (sscanf(line, "%31s %63s", key, value) < 1 || key[0] == '#') continue;
        // readLine has consumed this line with its line feed, so the next byte is the first
        // sample.
        if (strcmp(key, "ENDHDR") == 0) break;
        char* end = nullptr;
        const long n = strtol(value, &end, 10);
        // The whole value must be a number: "12x" stops at the x, and an empty value leaves end at
        // its start. Such a line is passed over, and its field keeps what it had.
        const bool number = end != value && *end == '\0' && n >= 0 && n <= INT32_MAX;
        if (strcmp(key, "TUPLTYPE") == 0) {
            tupleType = value;
        } else if (number && strcmp(key, "WIDTH") == 0) {
            l->width = static_cast<int32_t>(n);
        } else if (number && strcmp(key, "HEIGHT") == 0) {
            l->height = static_cast<int32_t>(n);
        } else if (number && strcmp(key, "DEPTH") == 0) {
            l->depth = static_cast<int32_t>(n);
        } else if (number && strcmp(key, "MAXVAL") == 0) {
            l->maxval = static_cast<int32_t>(n);
        }
    }
    // A key that never came is still -1 here. MAXVAL 0 passes and is refused by readSamples.
    if (l->width < 0 || l->height < 0 || l->depth < 1 || l->depth > 4 || l->maxval < 0) {
        *error = "the PAM header lacks WIDTH, HEIGHT, DEPTH (1 to 4) or MAXVAL";
        return false;
    }
    l->colour = l->depth >= 3;
    l->alpha = l->depth == 2 || l->depth == 4;
    // Only the start is compared, so BLACKANDWHITE_ALPHA counts as well; its opacity comes from
    // the depth, not from this name.
    l->blackAndWhite = tupleType.rfind("BLACKANDWHITE", 0) == 0;
    return true;
}

} // namespace

bool netpbmRead(ByteSource* f, uint8_t background, Picture* picture, std::string* error) {
    const int p = sourceByte(f);
    const int kind = sourceByte(f);
    // EOF is negative, so a stream of fewer than two bytes fails this same test.
    if (p != 'P' || kind < '1' || kind > '7') {
        *error = "not a netpbm file (PBM, PGM, PPM or PAM)";
        return false;
    }
    if (kind == '1' || kind == '4') {
        picture->oneBit = true;
        return readPbm(f, kind, &picture->bits, error);
    }
    picture->oneBit = false;
    // Zeroed, so alpha and blackAndWhite stay false for all but PAM, whose header sets them.
    SampleLayout l = {};
    l.background = background;
    if (kind == '7') {
        l.format = "PAM";
        if (!readPamHeader(f, &l, error)) return false;
        return readSamples(f, l, &picture->grey, error);
    }
    l.colour = kind == '3' || kind == '6';
    l.format = l.colour ? "PPM" : "PGM";
    l.depth = l.colour ? 3 : 1;
    l.plain = kind == '2' || kind == '3';
    if (!readNumber(f, &l.width) || !readNumber(f, &l.height) || !readNumber(f, &l.maxval)) {
        *error = std::string("the ") + l.format + " header has no valid width, height and maximum";
        return false;
    }
    // One white space byte ends a raw header.
    if (!l.plain) {
        // Exactly one byte is taken. The next may be a sample that happens to equal a space (0x20)
        // or '#' (0x23), which skipSpace would swallow.
        const int c = sourceByte(f);
        if (c == EOF || !isspace(c)) {
            *error = std::string("the ") + l.format + " header does not end in white space";
            return false;
        }
    }
    return readSamples(f, l, &picture->grey, error);
}

bool pbmWriteHeader(FILE* f, int32_t width, int32_t height) {
    // P4 has no maximum value, so the rows start right after this second line feed.
    return fprintf(f, "P4\n%d %d\n", width, height) > 0;
}

bool pbmWriteRow(FILE* f, const uint8_t* row, int32_t width) {
    const int32_t length = hostRowLength(width);
    if (length == 0) return true;
    uint8_t last = row[length - 1];
    const int32_t usedBits = width - (length - 1) * 8;
    // The mask is applied to a copy, as the caller's row is const. The other bytes go out as they
    // are, and a row of one byte is just this one.
    last = static_cast<uint8_t>(last & (0xFF00u >> usedBits));
    if (length > 1 &&
        fwrite(row, 1, static_cast<size_t>(length - 1), f) != static_cast<size_t>(length - 1)) {
        return false;
    }
    return fputc(last, f) != EOF;
}
