#include "formats/gif_screen.h"

#include <string.h>

namespace {

uint32_t little16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}

// The size of a colour table that a flags byte announces, in bytes.
size_t tableBytes(uint8_t flags) {
    return (flags & 0x80) != 0 ? size_t(3) << ((flags & 7) + 1) : 0;
}

} // namespace

GifPlacement gifPlacement(uint32_t screenWidth, uint32_t screenHeight, uint32_t left,
                          uint32_t top, uint32_t frameWidth, uint32_t frameHeight) {
    // Each number is 16-bit in the file: no sum overflows.
    GifPlacement p;
    p.left = left;
    p.top = top;
    p.frameWidth = frameWidth;
    p.frameHeight = frameHeight;
    const int64_t right = int64_t(left) + frameWidth, bottom = int64_t(top) + frameHeight;
    p.width = right > screenWidth ? right : screenWidth;
    p.height = bottom > screenHeight ? bottom : screenHeight;
    return p;
}

bool gifFileFirstPlacement(const uint8_t* file, size_t size, GifPlacement* placement) {
    if (size < 13 || (memcmp(file, "GIF87a", 6) != 0 && memcmp(file, "GIF89a", 6) != 0))
        return false;
    const uint32_t screenWidth = little16(file + 6), screenHeight = little16(file + 8);
    size_t at = 13;
    if (tableBytes(file[10]) > size - at) return false;
    at += tableBytes(file[10]);
    while (at < size) {
        const uint8_t kind = file[at];
        if (kind == 0x2C) {
            if (size - at < 10) return false;
            const uint8_t* d = file + at + 1;
            *placement = gifPlacement(screenWidth, screenHeight, little16(d), little16(d + 2),
                                      little16(d + 4), little16(d + 6));
            return true;
        }
        if (kind != 0x21 || size - at < 2) return false;
        // An extension: its label, then blocks of a length byte each, up to
        // the empty one.
        at += 2;
        while (at < size && file[at] != 0) {
            if (size - at - 1 < file[at]) return false;
            at += 1 + size_t(file[at]);
        }
        ++at;
    }
    return false;
}
