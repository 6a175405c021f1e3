// One fltInfo + fltLoad, or one fltSave, over the in-memory kernel, for
// counting instructions under callgrind (instructions.py): the text is made
// and placed before the entry points run, so that only they are counted.
//   instructions load module|x11|short WIDTH HEIGHT
//   instructions save WIDTH HEIGHT
// Prints the bytes read or written.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "host_session.h"
#include "memory_kernel.h"
#include "xbm_text.h"
#include "xbmfilter.h"

namespace {

const XbmModule MODULE = {nullptr, fltInfo, fltLoad, fltSave};

int32_t XBM_CALL keepRow(uint32_t userData, ImageDescription*, uint8_t* row, uint32_t, int32_t,
                         int32_t, uint32_t) {
    // A checksum, so that the rows are looked at as a host would.
    uint32_t* sum = reinterpret_cast<uint32_t*>(static_cast<uintptr_t>(userData));
    *sum = *sum * 31u + row[0];
    return RES_OK;
}

int load(const char* style, int32_t width, int32_t height) {
    const std::vector<uint8_t> rows = benchPixels(width, height, 7);
    std::string text;
    if (strcmp(style, "module") == 0) {
        text = benchModuleStyle(width, height, rows);
    } else if (strcmp(style, "x11") == 0) {
        text = benchX11Style(width, height, rows);
    } else if (strcmp(style, "short") == 0) {
        text = benchShortStyle(width, height, rows);
    } else {
        return 2;
    }
    if (!memoryFilePut("in.xbm", text.data(), text.size())) return 1;
    FltFileInfo info;
    int32_t position = 0;
    if (hostQueryInfo(&MODULE, "in.xbm", &info, &position) != RES_OK) return 1;
    uint32_t sum = 0;
    void* user = &sum;
    if (hostLoadRows(&MODULE, "in.xbm", info.width, info.height, keepRow, user) != RES_OK)
        return 1;
    printf("%zu %u\n", text.size(), sum);
    return 0;
}

int save(int32_t width, int32_t height) {
    HostBitmap image;
    image.width = width;
    image.height = height;
    image.bits = benchPixels(width, height, 9);
    if (hostSaveImage(&MODULE, "out.xbm", image, HostSaveOptions()) != RES_OK) return 1;
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    if (!memoryFileBytes("out.xbm", &bytes, &size)) return 1;
    printf("%zu\n", size);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && strcmp(argv[1], "load") == 0)
        return load(argv[2], atoi(argv[3]), atoi(argv[4]));
    if (argc == 4 && strcmp(argv[1], "save") == 0) return save(atoi(argv[2]), atoi(argv[3]));
    fprintf(stderr, "usage: instructions load module|x11|short WIDTH HEIGHT | save WIDTH HEIGHT\n");
    return 2;
}
