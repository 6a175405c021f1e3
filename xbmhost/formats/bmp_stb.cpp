// BMP through stb_image (Debian's libstb-dev), BMP alone compiled in. stb
// decodes from memory and holds the picture whole, four bytes a pixel, so a
// BMP may have at most 2^26 pixels (256 MiB decoded, and as much for the
// file); the size is read from the header and checked before stb sees it.
#define STBI_ONLY_BMP
#define STBI_NO_STDIO
#define STBI_NO_LINEAR
#define STBI_NO_HDR
#define STBI_MAX_DIMENSIONS (1 << 24)
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb_image.h>
#pragma GCC diagnostic pop

#include <string.h>

#include <vector>

#include "base/image_limits.h"
#include "formats/picture_readers.h"
#include "platform/interrupts.h"

namespace {

constexpr int BMP_MAX_PIXELS_LOG2 = 26;
// Where the rows may start at the latest: past the headers, a colour table of
// 256 entries and the colour masks, with room to spare.
constexpr uint32_t BMP_MAX_ROWS_OFFSET = 1u << 20;
constexpr size_t BMP_CHUNK = 65536;

uint32_t little16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t little32(const uint8_t* p) {
    return little16(p) | little16(p + 2) << 16;
}

// Reads until *bytes holds n bytes or the stream ends; the buffer grows only
// as bytes arrive. False when interrupted.
bool readUpTo(ByteSource* in, size_t n, std::vector<uint8_t>* bytes) {
    while (bytes->size() < n) {
        if (interrupted()) return false;
        const size_t have = bytes->size();
        const size_t want = n - have < BMP_CHUNK ? n - have : BMP_CHUNK;
        bytes->resize(have + want);
        const size_t got = sourceRead(in, bytes->data() + have, want);
        bytes->resize(have + got);
        if (got == 0) break;
    }
    return true;
}

bool refuse(const std::string& why, std::string* error) {
    *error = "cannot read the BMP file: " + why;
    return false;
}

// Frees stb's pixels on every path, a thrown bad_alloc's among them.
struct PixelsOwner {
    stbi_uc* pixels;
    ~PixelsOwner() { stbi_image_free(pixels); }
};

} // namespace

bool bmpRead(ByteSource* in, uint8_t background, GreyImage* image, std::string* error) {
    // The file header (14 bytes), then the information header: its size, the
    // width and height (16-bit in the old OS/2 header of 12 bytes, 32-bit in
    // the others, where a negative height means rows from the top), the
    // planes, the bits a pixel and the compression.
    std::vector<uint8_t> bytes;
    if (!readUpTo(in, 26, &bytes)) return *error = "interrupted", false;
    if (bytes.size() < 26 || memcmp(bytes.data(), "BM", 2) != 0)
        return refuse("it ends before its header does", error);
    const uint32_t infoSize = little32(&bytes[14]);
    int64_t width, height;
    uint32_t bits, compression = 0;
    if (infoSize == 12) {
        width = little16(&bytes[18]);
        height = little16(&bytes[20]);
        bits = little16(&bytes[24]);
    } else {
        if (!readUpTo(in, 34, &bytes)) return *error = "interrupted", false;
        if (bytes.size() < 34) return refuse("it ends before its header does", error);
        width = static_cast<int32_t>(little32(&bytes[18]));
        height = static_cast<int32_t>(little32(&bytes[22]));
        if (height < 0) height = -height;
        bits = little16(&bytes[28]);
        compression = little32(&bytes[30]);
    }
    std::string why;
    if (!greyImageSizeAllowed(width, height, &why)) {
        *error = "the BMP image " + why;
        return false;
    }
    if (width * height > int64_t(1) << BMP_MAX_PIXELS_LOG2) {
        *error = "the BMP image is too large (" + imageSizeText(width, height) +
                 "; BMP pictures may have at most 2^" + std::to_string(BMP_MAX_PIXELS_LOG2) +
                 " pixels)";
        return false;
    }
    // The rows, uncompressed (with or without colour masks), are read whole before
    // they are decoded, so that a file cut short is refused, not filled in.
    // Each side is at most 2^24 and bits at most 2^16: no product overflows.
    if (compression != 0 && compression != 3)
        return refuse("its rows are compressed (RLE or another method), which is not read", error);
    const uint32_t rowsOffset = little32(&bytes[10]);
    if (rowsOffset > BMP_MAX_ROWS_OFFSET)
        return refuse("its header places the rows too far into the file", error);
    const uint64_t rowBytes = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    if (rowBytes * static_cast<uint64_t>(height) > (uint64_t(4) << BMP_MAX_PIXELS_LOG2))
        return refuse("its rows are larger than any picture it may hold", error);
    const size_t needed =
        rowsOffset + static_cast<size_t>(rowBytes * static_cast<uint64_t>(height));
    if (!readUpTo(in, needed, &bytes)) return *error = "interrupted", false;
    if (bytes.size() < needed) return refuse("the file ends too soon", error);
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &w, &h, &channels, 4);
    if (pixels == nullptr) return refuse(stbi_failure_reason(), error);
    const PixelsOwner owner{pixels};
    if (int64_t(w) != width || int64_t(h) != height) return refuse("its header is damaged", error);
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    std::vector<uint8_t> level(count);
    for (size_t i = 0; i < count; ++i) {
        const stbi_uc* p = pixels + 4 * i;
        level[i] = static_cast<uint8_t>(pngLuminanceOver(p[0], p[1], p[2], p[3], background));
    }
    image->width = w;
    image->height = h;
    image->level = std::move(level);
    return true;
}
