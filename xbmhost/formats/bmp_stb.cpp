// BMP through stb_image (Debian's libstb-dev), BMP alone compiled in. stb
// holds the decoded picture whole, up to four bytes a pixel, so a BMP may
// have at most 2^26 pixels (256 MiB decoded); the size is read from the
// header and checked before stb sees the file.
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

#include "base/image_limits.h"
#include "formats/picture_readers.h"
#include "platform/interrupts.h"

namespace {

constexpr int BMP_MAX_PIXELS_LOG2 = 26;
// The file header (14 bytes) and the start of the information header: its
// size, then the width and height (16-bit in the old OS/2 header of 12
// bytes, 32-bit in the others; a negative height means rows from the top).
constexpr size_t BMP_HEADER_BYTES = 26;

uint32_t little32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The header bytes already read, then the rest of the stream. A stop asked
// for ends the stream, and stb then fails.
struct Input {
    uint8_t header[BMP_HEADER_BYTES];
    size_t headerUsed;
    FILE* in;
    bool stopped;
};

int readInput(void* user, char* data, int size) {
    Input* input = static_cast<Input*>(user);
    if (interrupted()) {
        input->stopped = true;
        return 0;
    }
    size_t wanted = static_cast<size_t>(size);
    size_t given = 0;
    if (input->headerUsed < BMP_HEADER_BYTES) {
        given = BMP_HEADER_BYTES - input->headerUsed;
        if (given > wanted) given = wanted;
        memcpy(data, input->header + input->headerUsed, given);
        input->headerUsed += given;
    }
    if (given < wanted) given += fread(data + given, 1, wanted - given, input->in);
    return static_cast<int>(given);
}

// Skipping forward reads and drops, so that standard input works as a file.
void skipInput(void* user, int n) {
    char drop[4096];
    while (n > 0) {
        const int step = n < int(sizeof drop) ? n : int(sizeof drop);
        if (readInput(user, drop, step) != step) return;
        n -= step;
    }
}

int atEnd(void* user) {
    Input* input = static_cast<Input*>(user);
    return input->headerUsed >= BMP_HEADER_BYTES && feof(input->in) != 0;
}

} // namespace

bool bmpRead(FILE* in, GreyImage* image, std::string* error) {
    Input input = {};
    input.in = in;
    if (fread(input.header, 1, BMP_HEADER_BYTES, in) != BMP_HEADER_BYTES ||
        memcmp(input.header, "BM", 2) != 0) {
        *error = "cannot read the BMP file: it ends before its header does";
        return false;
    }
    const uint32_t infoSize = little32(input.header + 14);
    int64_t width, height;
    if (infoSize == 12) {
        width = input.header[18] | input.header[19] << 8;
        height = input.header[20] | input.header[21] << 8;
    } else {
        width = static_cast<int32_t>(little32(input.header + 18));
        height = static_cast<int32_t>(little32(input.header + 22));
        if (height < 0) height = -height;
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
    const stbi_io_callbacks callbacks = {readInput, skipInput, atEnd};
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_callbacks(&callbacks, &input, &w, &h, &channels, 4);
    if (pixels == nullptr) {
        *error = input.stopped ? std::string("interrupted")
                               : std::string("cannot read the BMP file: ") + stbi_failure_reason();
        return false;
    }
    if (int64_t(w) != width || int64_t(h) != height) {
        stbi_image_free(pixels);
        *error = "cannot read the BMP file: its header is damaged";
        return false;
    }
    const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
    image->level.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const stbi_uc* p = pixels + 4 * i;
        const int luminance = pictureLuminance(p[0], p[1], p[2]);
        image->level[i] = static_cast<uint8_t>((luminance * p[3] + 255 * (255 - p[3]) + 127) / 255);
    }
    stbi_image_free(pixels);
    image->width = w;
    image->height = h;
    return true;
}
