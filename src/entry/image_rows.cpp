#include "entry/entry.h"
#include "host/host_records.h"

int32_t imageRowCount(const ImageDescription* image) {
    const uint32_t viewCode = hostReadU32(image, IMAGE_VIEW_CODE);
    // These views run along the width: their rows are the image's columns.
    if (XBM_VIEW_ALONG_WIDTH(viewCode)) {
        return hostReadI32(image, IMAGE_WIDTH);
    }
    return hostReadI32(image, IMAGE_HEIGHT);
}
