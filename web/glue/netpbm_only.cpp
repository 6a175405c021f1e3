// A build without the Debian libraries (web/thirdparty/): the netpbm formats
// and XBM alone. Each other reader says so in the converter's own words.
#include "formats/picture_readers.h"

namespace {

bool notBuilt(const char* format, std::string* error) {
    *error = std::string(format) + " is not read by this build (built without its library)";
    return false;
}

} // namespace

bool pngRead(FILE*, uint8_t, GreyImage*, std::string* error) {
    return notBuilt("PNG", error);
}

bool jpegRead(FILE*, int32_t, GreyImage*, std::string* error) {
    return notBuilt("JPEG", error);
}

bool gifRead(FILE*, uint8_t, GreyImage*, bool*, std::string* error) {
    return notBuilt("GIF", error);
}

bool bmpRead(FILE*, uint8_t, GreyImage*, std::string* error) {
    return notBuilt("BMP", error);
}

struct PngWriter {};

PngWriter* pngWriterStart(FILE*, int32_t, int32_t, std::string* error) {
    notBuilt("PNG", error);
    return nullptr;
}

bool pngWriterRow(PngWriter*, const uint8_t*, std::string* error) {
    return notBuilt("PNG", error);
}

bool pngWriterFinish(PngWriter*, std::string* error) {
    return notBuilt("PNG", error);
}

void pngWriterAbandon(PngWriter*) {}
