#include "formats/exif_orientation.h"

#include <string.h>

namespace {

constexpr uint16_t ORIENTATION_TAG = 0x0112;
constexpr uint16_t SHORT_TYPE = 3;
constexpr size_t IFD_ENTRY_BYTES = 12;

uint32_t big16(const uint8_t* p) {
    return uint32_t(p[0]) << 8 | p[1];
}
uint32_t big32(const uint8_t* p) {
    return big16(p) << 16 | big16(p + 2);
}

struct ByteOrder {
    bool little;
    uint32_t u16(const uint8_t* p) const { return little ? uint32_t(p[0]) | uint32_t(p[1]) << 8 : big16(p); }
    uint32_t u32(const uint8_t* p) const {
        return little ? u16(p) | u16(p + 2) << 16 : big32(p);
    }
};

} // namespace

int exifOrientation(const uint8_t* exif, size_t size) {
    if (size >= 6 && memcmp(exif, "Exif\0\0", 6) == 0) {
        exif += 6;
        size -= 6;
    }
    if (size < 8) return 1;
    ByteOrder order{};
    if (memcmp(exif, "II*\0", 4) == 0) {
        order.little = true;
    } else if (memcmp(exif, "MM\0*", 4) != 0) {
        return 1;
    }
    // Every offset is checked against the size in subtraction form: none of
    // the file's numbers is added to another before it is known to fit.
    const uint32_t ifd = order.u32(exif + 4);
    if (ifd > size || size - ifd < 2) return 1;
    const uint32_t count = order.u16(exif + ifd);
    const size_t room = (size - ifd - 2) / IFD_ENTRY_BYTES;
    const uint8_t* entry = exif + ifd + 2;
    for (uint32_t i = 0; i < count && i < room; ++i, entry += IFD_ENTRY_BYTES) {
        if (order.u16(entry) != ORIENTATION_TAG) continue;
        if (order.u16(entry + 2) != SHORT_TYPE || order.u32(entry + 4) != 1) return 1;
        const uint32_t value = order.u16(entry + 8);
        return value >= 1 && value <= 8 ? static_cast<int>(value) : 1;
    }
    return 1;
}

int jpegFileOrientation(const uint8_t* file, size_t size) {
    if (size < 4 || file[0] != 0xFF || file[1] != 0xD8) return 1;
    size_t at = 2;
    for (;;) {
        // A marker is 0xFF and its code, after any number of fill bytes 0xFF.
        if (at >= size || file[at] != 0xFF) return 1;
        while (at < size && file[at] == 0xFF)
            ++at;
        if (at >= size) return 1;
        const uint8_t code = file[at++];
        // Markers of no length: the restarts, TEM; a scan or the end: done.
        if ((code >= 0xD0 && code <= 0xD7) || code == 0x01) continue;
        if (code == 0xDA || code == 0xD9 || size - at < 2) return 1;
        const size_t length = big16(file + at);
        if (length < 2 || length > size - at) return 1;
        if (code == 0xE1 && length - 2 >= 6 && memcmp(file + at + 2, "Exif\0\0", 6) == 0)
            return exifOrientation(file + at + 2, length - 2);
        at += length;
    }
}

int pngFileOrientation(const uint8_t* file, size_t size) {
    static const uint8_t SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (size < 8 || memcmp(file, SIGNATURE, 8) != 0) return 1;
    size_t at = 8;
    // Each chunk: its length, its type, its data and a CRC of four bytes.
    while (size - at >= 12) {
        const uint32_t length = big32(file + at);
        const uint8_t* type = file + at + 4;
        if (memcmp(type, "IDAT", 4) == 0 || memcmp(type, "IEND", 4) == 0) return 1;
        if (length > size - at - 12) return 1;
        if (memcmp(type, "eXIf", 4) == 0) return exifOrientation(file + at + 8, length);
        at += 12 + size_t(length);
    }
    return 1;
}
