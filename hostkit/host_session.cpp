/*
 * Drives the module's three entry points on behalf of a host. Each query, load or save builds a
 * zeroed request on the stack, fills in what it needs and returns the module's result code.
 * hostLoadImage sizes the bitmap and goes through hostLoadRows, with receiveRow copying the
 * delivered rows into place. hostSaveImage works the other way round: the module asks prepareView
 * for a view and a row buffer, takes rows from fetchRow and lets go through releaseView, the first
 * two finding their state in a SaveSource that lives as long as the call.
 */
#include "host_session.h"

#include <string.h>

#include "velkor32.h"

namespace {

struct LoadTarget {
    HostBitmap* image;
    int32_t rowLength;
};

int32_t XBM_CALL receiveRow(uint32_t userData, ImageDescription*, uint8_t* row, uint32_t,
                            int32_t index, int32_t, uint32_t) {
    LoadTarget* target = reinterpret_cast<LoadTarget*>(userData);
    // Rows are packed without gaps, so with a row length of 2 row 3 starts at byte 6.
    const size_t at = static_cast<size_t>(index) * static_cast<size_t>(target->rowLength);
    // An empty row skips the copy, since bits may then hold no element to index.
    if (target->rowLength > 0)
        memcpy(&target->image->bits[at], row, static_cast<size_t>(target->rowLength));
    return RES_OK;
}

// What the save's callbacks share: the host's image, a 1-bit view of it (the
// image itself here) and the row buffer the module fills from.
struct SaveSource {
    const HostBitmap* image;
    bool (*stop)();
    size_t rowLength;
    ImageDescription view;
    std::vector<uint8_t> rowBuffer;
    uint8_t colourInfo[XBM_COLOUR_INFO_SIZE];
};

int32_t XBM_CALL prepareView(ImageDescription*, ImageDescription** prepared, int32_t, uint32_t*,
                             uint8_t** rowBuffer, uint32_t, uint32_t value1, uint32_t,
                             uint8_t** colourInfo) {
    SaveSource* source = reinterpret_cast<SaveSource*>(value1);
    *prepared = &source->view;
    *rowBuffer = source->rowBuffer.data();
    *colourInfo = source->colourInfo;
    return RES_OK;
}

int32_t XBM_CALL fetchRow(ImageDescription*, ImageDescription*, uint8_t* rowBuffer, int32_t index,
                          uint32_t, uint32_t, uint32_t value1, uint32_t, uint8_t*) {
    SaveSource* source = reinterpret_cast<SaveSource*>(value1);
    // Checked before stop is asked; a height of zero or less refuses every index.
    if (index < 0 || index >= source->image->height) return RES_BAD_BUFFER;
    if (source->stop != nullptr && source->stop()) return HOST_INTERRUPTED;
    if (source->rowLength > 0) {
        memcpy(rowBuffer, source->image->bits.data() + static_cast<size_t>(index) * source->rowLength,
               source->rowLength);
    }
    return RES_OK;
}

// Frees nothing: the pointers lead into hostSaveImage's SaveSource, which goes away when that
// function returns.
int32_t XBM_CALL releaseView(ImageDescription*, ImageDescription** prepared, uint32_t*,
                             uint8_t** rowBuffer, uint8_t** colourInfo) {
    *prepared = nullptr;
    *rowBuffer = nullptr;
    *colourInfo = nullptr;
    return RES_OK;
}

} // namespace

// Rounds up to whole bytes: widths 1 to 8 give 1, 9 gives 2; zero or less gives 0.
int32_t hostRowLength(int32_t width) {
    // In 64 bits: width + 7 overflows for the widest images.
    return width > 0 ? static_cast<int32_t>((static_cast<int64_t>(width) + 7) / 8) : 0;
}

int32_t hostQueryInfo(const XbmModule* module, const char* path, FltFileInfo* info,
                      int32_t* position) {
    const int32_t handle = krnOpen(path, KRN_OPEN_BINARY, KRN_MODE_READ);
    if (handle < 0) return RES_OPEN_FAILED;
    FltInfoRequest request;
    memset(&request, 0, sizeof request);
    request.fileHandle = handle;
    request.fileInfo = info;
    const int32_t res = module->info(&request);
    // Must come before krnClose, as the handle has no position afterwards.
    if (position != nullptr) *position = krnSeek(handle, 0, KRN_SEEK_CURRENT);
    krnClose(handle);
    return res;
}

int32_t hostLoadImage(const XbmModule* module, const char* path, int32_t width, int32_t height,
                      HostBitmap* out) {
    out->width = width;
    out->height = height > 0 ? height : 0;
    const size_t rowLength = static_cast<size_t>(hostRowLength(width));
    // Keeps the product below from wrapping. With a 32-bit size_t, a row of 268435456 bytes leaves
    // room for 15 rows at most, and 16 are refused.
    if (rowLength > 0 && static_cast<size_t>(out->height) > SIZE_MAX / rowLength) {
        return RES_NO_MEMORY;
    }
    // Cleared first, so rows the module does not deliver stay white.
    out->bits.assign(rowLength * static_cast<size_t>(out->height), 0);
    LoadTarget target = {out, hostRowLength(width)};
    return hostLoadRows(module, path, width, out->height, receiveRow, &target);
}

int32_t hostLoadRows(const XbmModule* module, const char* path, int32_t width, int32_t height,
                     RowDeliveryCallback callback, void* userData) {
    ImageDescription image;
    memset(&image, 0, sizeof image);
    image.width = width;
    image.height = height;
    FltLoadRequest request;
    memset(&request, 0, sizeof request);
    request.fileName = path;
    request.imageDescription = &image;
    request.rowCallback = callback;
    request.userData = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(userData));
    return module->load(&request);
}

int32_t hostSaveImage(const XbmModule* module, const char* path, const HostBitmap& image,
                      const HostSaveOptions& options) {
    SaveSource source;
    source.image = &image;
    source.stop = options.stop;
    source.rowLength = static_cast<size_t>(hostRowLength(image.width));
    memset(&source.view, 0, sizeof source.view);
    source.view.width = image.width;
    source.view.height = image.height;
    // The extra byte keeps the vector from being empty at width 0, so prepareView can hand out a
    // real pointer; width 10 gives 2 + 1 bytes.
    source.rowBuffer.assign(static_cast<size_t>(hostRowLength(image.width)) + 1, 0);
    memset(source.colourInfo, 0, sizeof source.colourInfo);
    source.colourInfo[XBM_COLOUR_INFO_INVERT_AT] = options.colourByte;

    // The caller's side of the image: it carries the view code, while source.view keeps 0 there.
    ImageDescription original;
    memset(&original, 0, sizeof original);
    original.width = image.width;
    original.height = image.height;
    original.viewCode = options.sourceViewCode;

    FltSaveRequest request;
    memset(&request, 0, sizeof request);
    request.fileName = path;
    request.imageDescription = &original;
    request.bitsPerPixel = 1;
    request.callbackValue1 = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&source));
    request.prepareCallback = prepareView;
    request.releaseCallback = releaseView;
    request.fetchRowCallback = fetchRow;
    return module->save(&request);
}
