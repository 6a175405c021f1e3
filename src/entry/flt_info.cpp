#include "entry/entry.h"
#include "host/host_records.h"
#include "reader/reader.h"

namespace {

// Bytes of a 1-bit image whose rows are rounded up to whole 32-bit words, or
// false when that does not fit the 32-bit field a host would allocate from.
bool imageSizeFits(int32_t width, int32_t height, uint32_t* size) {
    const uint64_t rowBytes =
        ((static_cast<uint64_t>(static_cast<uint32_t>(width)) + 31u) >> 5) * 4u;
    const uint64_t total = rowBytes * static_cast<uint64_t>(static_cast<uint32_t>(height));
    if (total > UINT32_MAX) return false;
    *size = static_cast<uint32_t>(total);
    return true;
}

} // namespace

extern "C" XBM_EXPORT int32_t XBM_CALL fltInfo(FltInfoRequest* request) {
    const int32_t handle = hostReadI32(request, INFO_REQ_FILE_HANDLE);
    // Only a DXF answer changes the course; without a sample the scan decides alone.
    if (xbmLooksLikeDxf(handle) == 1) return RES_NOT_XBM;

    XbmHeader header;
    const int32_t res = xbmScanHeader(handle, &header);
    if (res != RES_OK) return res;
    uint32_t imageSize = 0;
    if (!imageSizeFits(header.width, header.height, &imageSize)) return RES_NOT_XBM;

    void* info = hostReadPointer<void*>(request, INFO_REQ_FILE_INFO);
    hostWriteU32(info, FILE_INFO_FORMAT, XBM_FORMAT_NUMBER);
    hostWriteU32(info, FILE_INFO_WIDTH, static_cast<uint32_t>(header.width));
    hostWriteU32(info, FILE_INFO_HEIGHT, static_cast<uint32_t>(header.height));
    hostWriteU32(info, FILE_INFO_BITS, 1);
    hostWriteU32(info, FILE_INFO_ZERO_64, 0);
    hostWriteU32(info, FILE_INFO_ZERO_60, 0);
    hostWriteU32(info, FILE_INFO_IMAGE_SIZE, imageSize);
    return RES_OK;
}
