#include "formats/bmp_indexed.h"

#include <string.h>

#include "formats/png_io.h"
#include "platform/interrupts.h"

namespace {

const char ENDS_TOO_SOON[] = "the file ends too soon";

// Looks at interrupted() once in so many runs of coded rows.
constexpr uint32_t RUNS_BETWEEN_LOOKS = 1u << 16;

// The pixel at column x of stored row y (the first stored row is the
// bottom one, unless the rows run from the top), where the picture has one.
struct Canvas {
    const BmpIndexedLayout& layout;
    const uint8_t* grey;
    uint8_t* level;
    void put(int64_t x, int64_t y, uint8_t index) const {
        if (level == nullptr || x >= layout.width || y >= layout.height) return;
        const int64_t row = layout.topDown ? y : layout.height - 1 - y;
        level[row * layout.width + x] = grey[index];
    }
};

bool plainRows(const uint8_t* data, size_t size, const BmpIndexedLayout& layout,
               const Canvas& canvas, const char** why) {
    const uint64_t stride = bmpRowBytesMost(layout) / static_cast<uint64_t>(layout.height);
    if (size < stride * static_cast<uint64_t>(layout.height)) return *why = ENDS_TOO_SOON, false;
    const int bits = layout.bits;
    for (int32_t y = 0; y < layout.height; ++y) {
        if (interrupted()) return *why = "interrupted", false;
        const uint8_t* row = data + stride * static_cast<uint64_t>(y);
        for (int32_t x = 0; x < layout.width; ++x) {
            const uint8_t index =
                bits == 8 ? row[x]
                : bits == 4
                    ? static_cast<uint8_t>((row[x >> 1] >> ((x & 1) != 0 ? 0 : 4)) & 15)
                    : static_cast<uint8_t>((row[x >> 3] >> (7 - (x & 7))) & 1);
            canvas.put(x, y, index);
        }
    }
    return true;
}

// Runs of RLE8 and RLE4: a count and an index (RLE4: two, alternating), or
// 0 and an escape: 0 the end of a row, 1 the end of the picture, 2 a move
// right and up by the next two bytes, 3-255 that many indices as they are
// (RLE4: two to a byte), padded to an even number of bytes.
bool codedRows(const uint8_t* data, size_t size, const BmpIndexedLayout& layout,
               const Canvas& canvas, const char** why) {
    const bool four = layout.coding == BmpCoding::Rle4;
    // Positions only grow, by at most 255 a step and one step for every two
    // bytes: they stay far inside 64 bits.
    int64_t x = 0, y = 0;
    size_t at = 0;
    uint32_t runs = 0;
    while (y < layout.height) {
        if (++runs % RUNS_BETWEEN_LOOKS == 0 && interrupted()) return *why = "interrupted", false;
        if (size - at < 2) return *why = ENDS_TOO_SOON, false;
        const uint8_t count = data[at], value = data[at + 1];
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                const uint8_t index =
                    four ? static_cast<uint8_t>((i & 1) != 0 ? value & 15 : value >> 4) : value;
                canvas.put(x + i, y, index);
            }
            x += count;
            continue;
        }
        switch (value) {
        case 0:
            x = 0;
            ++y;
            break;
        case 1:
            return true;
        case 2:
            if (size - at < 2) return *why = ENDS_TOO_SOON, false;
            x += data[at];
            y += data[at + 1];
            at += 2;
            break;
        default: {
            const size_t bytes = four ? (value + 1u) / 2 : value;
            if (size - at < bytes) return *why = ENDS_TOO_SOON, false;
            for (int i = 0; i < value; ++i) {
                const uint8_t b = data[at + (four ? static_cast<size_t>(i) / 2 : static_cast<size_t>(i))];
                const uint8_t index =
                    four ? static_cast<uint8_t>((i & 1) != 0 ? b & 15 : b >> 4) : b;
                canvas.put(x + i, y, index);
            }
            x += value;
            // The padding byte may be missing at the very end of the data.
            at += bytes + (bytes & 1) <= size - at ? bytes + (bytes & 1) : size - at;
            break;
        }
        }
    }
    return true;
}

} // namespace

void bmpTableGreys(const uint8_t* table, size_t entries, size_t entrySize, uint8_t grey[256]) {
    memset(grey, 0, 256);
    for (size_t i = 0; i < entries && i < 256; ++i) {
        const uint8_t* e = table + i * entrySize;
        grey[i] = static_cast<uint8_t>(pngLuminance(e[2], e[1], e[0]));
    }
}

uint64_t bmpRowBytesMost(const BmpIndexedLayout& layout) {
    const uint64_t width = static_cast<uint64_t>(layout.width);
    const uint64_t height = static_cast<uint64_t>(layout.height);
    if (layout.coding == BmpCoding::Plain)
        return (width * static_cast<uint64_t>(layout.bits) + 31) / 32 * 4 * height;
    return (2 * width + 2) * height + 2;
}

bool bmpIndexedComplete(const uint8_t* data, size_t size, const BmpIndexedLayout& layout,
                        const char** why) {
    if (layout.coding == BmpCoding::Plain) {
        if (size >= bmpRowBytesMost(layout)) return true;
        *why = ENDS_TOO_SOON;
        return false;
    }
    const uint8_t none[256] = {};
    return codedRows(data, size, layout, Canvas{layout, none, nullptr}, why);
}

bool bmpIndexedRows(const uint8_t* data, size_t size, const BmpIndexedLayout& layout,
                    const uint8_t grey[256], uint8_t background, uint8_t* level,
                    const char** why) {
    const Canvas canvas{layout, grey, level};
    if (layout.coding == BmpCoding::Plain) return plainRows(data, size, layout, canvas, why);
    memset(level, background,
           static_cast<size_t>(layout.width) * static_cast<size_t>(layout.height));
    return codedRows(data, size, layout, canvas, why);
}
