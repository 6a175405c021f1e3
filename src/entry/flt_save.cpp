/*
 * Saves a 1-bit image as an XBM file, pulling its rows from the host through callbacks. Once the
 * file name and bit depth are accepted, the host prepares its view, the file is created, the
 * header is written from the view's size, and rows are fetched and written one at a time through
 * the host's single row buffer. The first result other than RES_OK stops the work and becomes the
 * answer. Later steps still run on the way out: the handle is closed, then the release callback is
 * called.
 */
#include <string.h>

#include "entry/entry.h"
#include "host/host_records.h"
#include "host/kernel.h"
#include "reader/reader.h"
#include "writer/writer.h"

namespace {

// What PrepareCallback hands back; the host owns all three.
struct PreparedView {
    ImageDescription* image;
    uint8_t* rowBuffer;
    uint8_t* colourInfo;
};

// Points into the request itself, so what the prepare callback stores there is what each fetch is
// given and what release can clear.
uint32_t* stateAddress(FltSaveRequest* request) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(request) + SAVE_REQ_STATE);
}

ImageDescription* sourceImage(const FltSaveRequest* request) {
    return hostReadPointer<ImageDescription*>(request, SAVE_REQ_IMAGE);
}

int32_t writeRows(int32_t handle, FltSaveRequest* request, const PreparedView& view,
                  const XbmHeader& header) {
    const FetchRowCallback fetch = hostReadPointer<FetchRowCallback>(request, SAVE_REQ_FETCH);
    const int32_t rows = imageRowCount(view.image);
    // Row order comes from the source's view code, while the row count comes from the prepared
    // view.
    const bool ascending = hostReadU32(sourceImage(request), IMAGE_VIEW_CODE) == 0;
    const uint32_t rowLength = static_cast<uint32_t>(xbmRowLength(header.width));
    const int64_t dataBytes = static_cast<int64_t>(rowLength) * rows;
    // A 256 x 128 image gives 32 * 128 = 4096 bytes and just reaches the processor query; with 127
    // rows it takes the plain steps.
    const uint32_t cpu = dataBytes >= WIDE_STEPS_MIN_BYTES ? xbmCpuFeatures() : XBM_CPU_PLAIN;
    for (int32_t i = 0; i < rows; ++i) {
        // With three rows, descending order fetches 2, 1, 0.
        const int32_t r = ascending ? i : rows - 1 - i;
        int32_t res =
            fetch(sourceImage(request), view.image, view.rowBuffer, r, 1,
                  hostReadU32(request, SAVE_REQ_STATE), hostReadU32(request, SAVE_REQ_VALUE_1),
                  hostReadU32(request, SAVE_REQ_VALUE_2), view.colourInfo);
        if (res != RES_OK) return res;
        // The last-row mark follows i, not r, so it falls on the final row written in either
        // order.
        res = xbmWriteRowWith(handle, &header, view.rowBuffer, rowLength, i == rows - 1 ? 1u : 0u,
                              cpu);
        if (res != RES_OK) return res;
    }
    return RES_OK;
}

// From the created file on: header, inversion, rows. The caller closes.
int32_t writeFile(int32_t handle, FltSaveRequest* request, const PreparedView& view,
                  const char* identifier) {
    XbmHeader header;
    memset(&header, 0, sizeof header);
    header.identifier = identifier;
    header.width = hostReadI32(view.image, IMAGE_WIDTH);
    header.height = hostReadI32(view.image, IMAGE_HEIGHT);
    const int32_t res = xbmWriteHeader(handle, &header);
    if (res != RES_OK) return res;
    // Byte 126 gives 1 and 127 gives 0.
    header.invert = view.colourInfo[COLOUR_INFO_INVERT_BYTE] < 127 ? 1u : 0u;
    return writeRows(handle, request, view, header);
}

// Everything after a successful preparation; ReleaseCallback follows it.
int32_t savePrepared(FltSaveRequest* request, const PreparedView& view, const char* fileName,
                     const char* identifier) {
    // These checks precede krnOpen because opening truncates: a refused view leaves an existing
    // file untouched.
    if (view.image == nullptr || view.rowBuffer == nullptr || view.colourInfo == nullptr) {
        return RES_BAD_BUFFER;
    }
    // Negative dimensions give no row count and no row length to write.
    if (hostReadI32(view.image, IMAGE_WIDTH) < 0 || hostReadI32(view.image, IMAGE_HEIGHT) < 0) {
        return RES_BAD_BUFFER;
    }
    const int32_t handle = krnOpen(
        fileName, KRN_OPEN_BINARY | KRN_OPEN_TRUNCATE | KRN_OPEN_CREATE | KRN_OPEN_READ_WRITE,
        KRN_MODE_WRITE);
    if (handle < 0) return RES_OPEN_FAILED;
    const int32_t res = writeFile(handle, request, view, identifier);
    krnClose(handle);
    return res;
}

} // namespace

extern "C" XBM_EXPORT int32_t XBM_CALL fltSave(FltSaveRequest* request) {
    const char* fileName = hostReadPointer<const char*>(request, SAVE_REQ_FILE_NAME);
    if (fileName == nullptr) return RES_NO_FILE_NAME;
    char identifier[XBM_IDENTIFIER_CAPACITY];
    xbmIdentifierFromPath(fileName, identifier);

    const int32_t bitsPerPixel = hostReadI32(request, SAVE_REQ_BITS);
    if (bitsPerPixel != 1) return RES_BAD_BIT_DEPTH;

    // Starting from null lets savePrepared detect a pointer that the prepare callback left unset.
    PreparedView view = {nullptr, nullptr, nullptr};
    const PrepareCallback prepare = hostReadPointer<PrepareCallback>(request, SAVE_REQ_PREPARE);
    int32_t res = prepare(sourceImage(request), &view.image, bitsPerPixel, stateAddress(request),
                          &view.rowBuffer, 1, hostReadU32(request, SAVE_REQ_VALUE_1),
                          hostReadU32(request, SAVE_REQ_VALUE_2), &view.colourInfo);
    if (res == RES_OK) res = savePrepared(request, view, fileName, identifier);

    // Reached even when preparation fails; release's own result is dropped so that res survives.
    const ReleaseCallback release = hostReadPointer<ReleaseCallback>(request, SAVE_REQ_RELEASE);
    release(sourceImage(request), &view.image, stateAddress(request), &view.rowBuffer,
            &view.colourInfo);
    return res;
}
