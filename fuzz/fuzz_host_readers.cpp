// The example host's picture readers on any bytes: PBM (P1 and P4) and PNG
// through the platform's library. Whatever the header declares, a reader
// refuses with a reason or delivers a picture whose rows are all there; no
// size from the file may overflow, over-allocate or end the process.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "pbm.h"
#include "png_io.h"

namespace {

void check(bool read, const HostBitmap& image, const std::string& error) {
    if (!read) {
        if (error.empty()) abort(); // a refusal always says why
        return;
    }
    const size_t rows = static_cast<size_t>(hostRowLength(image.width)) *
                        static_cast<size_t>(image.height);
    if (image.width < 1 || image.height < 1 || image.bits.size() != rows) abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    for (int reader = 0; reader < 2; ++reader) {
        FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
        if (f == nullptr) return 0;
        HostBitmap image;
        std::string error;
        const bool read = reader == 0 ? pbmRead(f, &image, &error)
                                      : pngRead(f, PNG_DEFAULT_THRESHOLD, &image, &error);
        fclose(f);
        check(read, image, error);
    }
    return 0;
}
