// The example host's picture readers on any bytes: netpbm's formats (PBM,
// PGM, PPM, PAM) and PNG through the platform's library. Whatever the header declares, a reader
// refuses with a reason or delivers a picture whose rows are all there; no
// size from the file may overflow, over-allocate or end the process.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "formats/netpbm.h"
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
    for (int reader = 0; reader < 2; ++reader) {
        FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
        if (f == nullptr) return 0;
        Picture picture;
        std::string error;
        bool read;
        if (reader == 0) {
            read = netpbmRead(f, 255, &picture, &error);
        } else {
            picture.oneBit = false;
            read = pngRead(f, 255, &picture.grey, &error);
        }
        fclose(f);
        check(read, picture, error);
    }
    return 0;
}
