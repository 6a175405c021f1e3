// The example host's picture readers on any bytes: netpbm's formats (PBM,
// PGM, PPM, PAM), PNG, JPEG, GIF and BMP through their libraries, and the
// choice among them by the first bytes. Whatever the header declares, a reader
// refuses with a reason or delivers a picture whose rows are all there; no
// size from the file may overflow, over-allocate or end the process.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "formats/netpbm.h"
#include "formats/picture_read.h"
#include "formats/picture_readers.h"
#include "formats/png_io.h"

namespace {

void check(bool read, const Picture& picture, const std::string& error) {
    if (!read) {
        if (error.empty()) abort(); // a refusal always says why
        return;
    }
    if (picture.oneBit) {
        const HostBitmap& image = picture.bits;
        const size_t rows = static_cast<size_t>(hostRowLength(image.width)) *
                            static_cast<size_t>(image.height);
        if (image.width < 1 || image.height < 1 || image.bits.size() != rows) abort();
    } else {
        const GreyImage& grey = picture.grey;
        const size_t pixels = static_cast<size_t>(grey.width) * static_cast<size_t>(grey.height);
        if (grey.width < 1 || grey.height < 1 || grey.level.size() != pixels) abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    for (int reader = 0; reader < 6; ++reader) {
        FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
        if (f == nullptr) return 0;
        Picture picture;
        std::string error, notes;
        bool moreFrames = false;
        bool read = false;
        switch (reader) {
        case 0: read = netpbmRead(f, 255, &picture, &error); break;
        case 1: read = pngRead(f, 255, &picture.grey, &error); break;
        // A shrink while decoding, as a resize asks for, from the last byte.
        case 2: read = jpegRead(f, data[size - 1] % 64, &picture.grey, &error); break;
        case 3: read = gifRead(f, 255, &picture.grey, &moreFrames, &error); break;
        case 4: read = bmpRead(f, 255, &picture.grey, &error); break;
        default: read = pictureRead(f, "-", ImageFormat::Unknown, 0, 255, &picture, &notes, &error); break;
        }
        fclose(f);
        check(read, picture, error);
    }
    return 0;
}
