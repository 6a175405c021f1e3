// Arbitrary bytes as a file: fltInfo, then fltLoad with the reported size and
// with a description that differs from the file. Every answer must leave the
// records as documented and every file closed.
#include <string.h>

#include <string>

#include <vector>

#include "fuzz_support.h"
#include "memory_kernel.h"
#include "reader/reader.h"
#include "reference_decoder.h"
#include "xbmfilter.h"

namespace {

// Rows beyond this stop the load early so that one input stays fast.
constexpr int32_t ROW_CAP = 64;
// Row buffers beyond this are not asked for: the description then differs.
constexpr int32_t WIDTH_CAP = 1 << 16;

struct Rows {
    int32_t delivered;
    int32_t lastIndex;
    std::vector<uint8_t> bits;
};

int32_t XBM_CALL countRow(uint32_t userData, ImageDescription* image, uint8_t* row, uint32_t flags,
                          int32_t index, int32_t count, uint32_t) {
    Rows* rows = reinterpret_cast<Rows*>(userData);
    fuzzCheck(index == rows->lastIndex + 1, "rows arrive in order");
    fuzzCheck(count == 1, "one row a call");
    fuzzCheck((flags & 3u) == 3u, "flags always hold 3");
    fuzzCheck(((flags & 4u) != 0) == (index == 0), "the first-row flag");
    const int32_t length = (image->width + 7) / 8;
    if (length > 0) rows->bits.insert(rows->bits.end(), row, row + length);
    rows->lastIndex = index;
    ++rows->delivered;
    return index + 1 >= ROW_CAP ? -1000 : RES_OK;
}

// The rows the plain model decodes from the same file, and how it ends.
int32_t referenceRows(int32_t width, int32_t height, std::vector<uint8_t>* bits) {
    const int32_t handle = memk::hostOpen("f");
    XbmHeader header;
    int32_t res = xbmScanHeader(handle, &header);
    if (res == RES_OK) {
        const int32_t length = (width + 7) / 8;
        if (xbmRowLength(header.width) != length) {
            res = RES_BAD_BUFFER;
        } else if (krnSeek(handle, header.dataOffset, 0) < 0) {
            res = RES_SEEK_FAILED;
        } else {
            std::vector<uint8_t> row(static_cast<size_t>(length));
            for (int32_t r = 0; r < height && r < ROW_CAP && res == RES_OK; ++r) {
                res = referenceDecodeRow(handle, row.data(), static_cast<uint32_t>(length),
                                         header.elementKind == XBM_ELEMENT_16);
                if (res == RES_OK) bits->insert(bits->end(), row.begin(), row.end());
            }
        }
    }
    memk::hostClose(handle);
    return res;
}

void load(int32_t width, int32_t height) {
    ImageDescription image;
    memset(&image, 0x5A, sizeof image);
    image.width = width;
    image.height = height;
    Rows rows = {0, -1, {}};
    FltLoadRequest request;
    memset(&request, 0, sizeof request);
    request.fileName = "f";
    request.imageDescription = &image;
    request.rowCallback = countRow;
    request.userData = reinterpret_cast<uint32_t>(&rows);
    const int32_t res = fltLoad(&request);
    fuzzCheck(memk::openHandles() == 1, "fltLoad closes the file it opened");
    fuzzCheck(image.width == width && image.height == height,
              "the load never writes width or height");
    fuzzCheck(res != RES_OK || rows.delivered == (height > 0 ? height : 0),
              "success delivers every row");
    fuzzCheck(rows.delivered == 0 || image.viewCode == 0,
              "rows come only after the description is completed");
    if (width < 0) return; // refused before any row, as the model does not know
    std::vector<uint8_t> expected;
    const int32_t modelled = referenceRows(width, height, &expected);
    fuzzCheck(rows.bits == expected, "every row equals the plain model's");
    if (res != -1000) fuzzCheck(res == modelled, "the load ends as the plain model does");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    memk::reset();
    memk::setLogging(false);
    memk::putFile("f", std::string(reinterpret_cast<const char*>(data), size));
    const int32_t handle = memk::hostOpen("f");

    FltFileInfo info;
    memset(&info, 0xAA, sizeof info);
    FltInfoRequest request;
    memset(&request, 0, sizeof request);
    request.fileHandle = handle;
    request.fileInfo = &info;
    const int32_t res = fltInfo(&request);
    fuzzCheck(memk::openHandles() == 1, "fltInfo leaves the host's handle open");
    const int32_t position = memk::position(handle);
    fuzzCheck(position >= 0 && position <= 1024, "fltInfo leaves the position within the sample");
    if (res != RES_OK) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&info);
        for (size_t i = 0; i < sizeof info; ++i)
            fuzzCheck(p[i] == 0xAA, "a failed query writes nothing");
        // The load decides without the DXF guard.
        load(8, 1);
        return 0;
    }
    fuzzCheck(info.width > 0 && info.height > 0, "reported dimensions are positive");
    fuzzCheck(info.formatNumber == 110 && info.bitsPerPixel == 1, "format and depth");

    const int32_t width = info.width <= WIDTH_CAP ? info.width : 8;
    const int32_t height = info.height < ROW_CAP ? info.height : ROW_CAP;
    load(width, height);
    load(width + 8, height);            // another row length: refused before any row
    load(width, height + 3);            // more rows than the file holds
    load(width > 1 ? width - 1 : 1, 1); // the same row length, usually
    return 0;
}
