#include <stdlib.h>

#include "entry/entry.h"
#include "host/host_records.h"
#include "host/kernel.h"
#include "reader/reader.h"

namespace {

// Two entries of blue, green, red, reserved: index 0 white, index 1 black.
constexpr uint8_t LOAD_COLOUR_TABLE[8] = {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00};
constexpr int32_t LOAD_COLOUR_COUNT = 2;
constexpr uint32_t LOAD_FIXED_FIELD_VALUE = 2;

void completeDescription(void* image) {
    hostWriteU32(image, IMAGE_VIEW_CODE, 0);
    hostWriteU32(image, IMAGE_FIELD_48, LOAD_FIXED_FIELD_VALUE);
    hostWriteU32(image, IMAGE_FIELD_36, LOAD_FIXED_FIELD_VALUE);
    // The table lives in this call's memory only while the kernel copies it.
    uint8_t table[sizeof LOAD_COLOUR_TABLE];
    memcpy(table, LOAD_COLOUR_TABLE, sizeof table);
    hostWriteU32(image, IMAGE_COLOUR_TABLE, krnMakeColourTable(table, LOAD_COLOUR_COUNT));
}

int32_t deliverRows(int32_t handle, const FltLoadRequest* request, const XbmHeader& header,
                    uint8_t* row, uint32_t rowLength) {
    ImageDescription* image = hostReadPointer<ImageDescription*>(request, LOAD_REQ_IMAGE);
    const RowDeliveryCallback callback =
        hostReadPointer<RowDeliveryCallback>(request, LOAD_REQ_ROW_CALLBACK);
    const uint32_t userData = hostReadU32(request, LOAD_REQ_USER_DATA);
    const uint32_t callbackValue = hostReadU32(request, LOAD_REQ_CALLBACK_VALUE);
    const int64_t dataBytes = static_cast<int64_t>(rowLength) * hostReadI32(image, IMAGE_HEIGHT);
    const uint32_t cpu = dataBytes >= WIDE_STEPS_MIN_BYTES ? xbmCpuFeatures() : XBM_CPU_PLAIN;

    // The callback shares the description, so its height and view are read
    // afresh before every row.
    for (int32_t index = 0; index < hostReadI32(image, IMAGE_HEIGHT); ++index) {
        int32_t res = xbmDecodeRowWith(handle, &header, row, rowLength, header.elementKind, cpu);
        if (res != RES_OK) return res;
        uint32_t flags = ROW_FLAGS_ALWAYS;
        if (index == 0) flags |= ROW_FLAG_FIRST;
        if (static_cast<int64_t>(index) == static_cast<int64_t>(imageRowCount(image)) - 1) {
            flags |= ROW_FLAG_LAST;
        }
        res = callback(userData, image, row, flags, index, 1, callbackValue);
        if (res != RES_OK) return res;
    }
    return RES_OK;
}

} // namespace

extern "C" XBM_EXPORT int32_t XBM_CALL fltLoad(FltLoadRequest* request) {
    const char* fileName = hostReadPointer<const char*>(request, LOAD_REQ_FILE_NAME);
    if (fileName == nullptr) return RES_NO_FILE_NAME;

    const int32_t handle = krnOpen(fileName, KRN_OPEN_BINARY, KRN_MODE_READ);
    if (handle < 0) return RES_OPEN_FAILED;

    XbmHeader header;
    int32_t res = xbmScanHeader(handle, &header);
    if (res != RES_OK) {
        krnClose(handle);
        return res;
    }

    ImageDescription* image = hostReadPointer<ImageDescription*>(request, LOAD_REQ_IMAGE);
    completeDescription(image);

    // A negative row length is no size: it is refused like a failed allocation.
    // A zero length still gets a valid block (malloc(0) may answer null).
    const int32_t rowLength = xbmRowLength(hostReadI32(image, IMAGE_WIDTH));
    uint8_t* row =
        rowLength < 0
            ? nullptr
            : static_cast<uint8_t*>(malloc(rowLength > 0 ? static_cast<size_t>(rowLength) : 1u));
    if (row == nullptr) {
        krnClose(handle);
        return RES_NO_MEMORY;
    }

    if (krnSeek(handle, header.dataOffset, KRN_SEEK_START) < 0) {
        res = RES_SEEK_FAILED;
    } else {
        res = deliverRows(handle, request, header, row, static_cast<uint32_t>(rowLength));
    }
    free(row);
    krnClose(handle);
    return res;
}
