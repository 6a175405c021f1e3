// The example host's picture readers on any bytes: netpbm's formats (PBM,
// PGM, PPM, PAM), PNG, JPEG, GIF and BMP through their libraries, and the
// choice among them by the first bytes; and the converter's own small
// decoders on the same bytes: the rows of a BMP colour table (plain, RLE8,
// RLE4), the EXIF orientation and a GIF's first placement. Whatever the header declares, a reader
// refuses with a reason or delivers a picture whose rows are all there; no
// size from the file may overflow, over-allocate or end the process.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "formats/bmp_indexed.h"
#include "formats/exif_orientation.h"
#include "formats/gif_screen.h"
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
        ByteSource source;
        sourceOfBytes(&source, data, size);
        ByteSource* f = &source;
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
        check(read, picture, error);
    }
    // The coded rows of a small picture whose layout the first byte chooses;
    // every pixel written lies inside it.
    BmpIndexedLayout layout;
    layout.width = 1 + data[0] % 61;
    layout.height = 1 + (data[0] >> 2) % 37;
    layout.topDown = (data[0] & 0x80) != 0;
    const BmpCoding codings[3] = {BmpCoding::Plain, BmpCoding::Rle8, BmpCoding::Rle4};
    const int plainBits[3] = {1, 4, 8};
    layout.coding = codings[data[0] % 3];
    layout.bits = layout.coding == BmpCoding::Rle4   ? 4
                  : layout.coding == BmpCoding::Rle8 ? 8
                                                     : plainBits[data[0] / 3 % 3];
    uint8_t grey[256];
    bmpTableGreys(data, size / 4 < 256 ? size / 4 : 256, 4, grey);
    std::vector<uint8_t> level(static_cast<size_t>(layout.width * layout.height));
    const char* why = nullptr;
    const bool complete = bmpIndexedComplete(data + 1, size - 1, layout, &why);
    why = nullptr;
    const bool decoded = bmpIndexedRows(data + 1, size - 1, layout, grey, 128, level.data(), &why);
    // The dry run and the decoding agree, and a refusal says why.
    if (complete != decoded || (!decoded && why == nullptr)) abort();
    const int turns[3] = {exifOrientation(data, size), jpegFileOrientation(data, size),
                          pngFileOrientation(data, size)};
    for (int turn : turns)
        if (turn < 1 || turn > 8) abort();
    GifPlacement place;
    if (gifFileFirstPlacement(data, size, &place) &&
        (place.left + place.frameWidth > place.width || place.top + place.frameHeight > place.height))
        abort();
    return 0;
}
