/*
 * Peeks at the input, picks one reader by its bytes or by the format given, and lets that reader
 * fill the picture. The peek comes first because the reader then consumes the stream from its
 * first byte. The netpbm reader gets the whole Picture and sets oneBit; the others get only the
 * grey part, so oneBit must already be false when the call is made.
 */
#include "formats/picture_read.h"

#include <ctype.h>

#include "base/file_names.h"
#include "formats/picture_kinds.h"
#include "formats/picture_readers.h"
#include "formats/png_io.h"

namespace {

// The format a name's extension claims, for messages; null when none.
const char* claimedFormat(const std::string& name) {
    const std::string base = baseName(name);
    // The last dot counts: "a.b.PNG" claims PNG. A name that ends in a dot has an empty extension
    // and matches nothing.
    const size_t dot = base.rfind('.');
    if (dot == std::string::npos) return nullptr;
    std::string ext;
    for (size_t i = dot + 1; i < base.size(); ++i)
        ext += static_cast<char>(tolower(static_cast<unsigned char>(base[i])));
    static const struct {
        const char* extension;
        const char* format;
    } CLAIMS[] = {{"png", "PNG"}, {"jpg", "JPEG"}, {"jpeg", "JPEG"}, {"jpe", "JPEG"},
                  {"gif", "GIF"}, {"bmp", "BMP"},  {"dib", "BMP"},   {"pbm", "PBM"},
                  {"pgm", "PGM"}, {"ppm", "PPM"},  {"pam", "PAM"},   {"pnm", "netpbm"},
                  {"xbm", "XBM"}};
    for (const auto& claim : CLAIMS)
        if (ext == claim.extension) return claim.format;
    return nullptr;
}

} // namespace

const char* const UNREADABLE_REASON = "the file cannot be read";

int32_t pictureSideNeeded(const PictureSteps& steps) {
    // The larger side, because jpegRead holds both sides of the picture against this one number: a
    // resize to 800 x 600 gives 800.
    return steps.resize.width > steps.resize.height ? steps.resize.width : steps.resize.height;
}

bool pictureRead(ByteSource* in, const std::string& name, ImageFormat given, int32_t sideNeeded,
                 uint8_t background, Picture* picture, std::string* notes, std::string* error) {
    // The kind is told once, by the whole signature: a reader is handed only
    // what starts as its format does. A first read that failed ends here: a
    // reader trying again would wait once more on a pipe whose wait a signal
    // ended.
    const uint8_t* start = nullptr;
    const size_t length = sourcePeek(in, &start);
    // Length 0 without a failure is an empty file, which goes on to be refused as such below.
    if (length == 0 && sourceFailed(in)) {
        *error = UNREADABLE_REASON;
        return false;
    }
    const PictureKind kind = pictureKindOf(start, length);
    PictureKind reader = kind;
    // A given format overrides the signature, so the bytes may not match it; netpbmRead, for one,
    // then refuses them by its own test of the first two.
    if (given == ImageFormat::Png) reader = PictureKind::Png;
    if (given == ImageFormat::Pbm || given == ImageFormat::Pnm) reader = PictureKind::Netpbm;
    bool moreFrames = false;
    switch (reader) {
    case PictureKind::Png:
        if (pngRead(in, background, &picture->grey, error)) return true;
        *error = "cannot read the PNG file: " + *error;
        return false;
    case PictureKind::Jpeg:
        // No background is passed, as JPEG has no transparency.
        return jpegRead(in, sideNeeded, &picture->grey, error);
    case PictureKind::Gif:
        if (!gifRead(in, background, &picture->grey, &moreFrames, error)) return false;
        // Appended only after a successful read, so a failure reports its error without this note.
        if (moreFrames)
            *notes += "the GIF holds more than one frame; only the first is converted\n";
        return true;
    case PictureKind::Bmp:
        return bmpRead(in, background, &picture->grey, error);
    case PictureKind::Netpbm:
        return netpbmRead(in, background, picture, error);
    case PictureKind::Xbm:
        *error = "an XBM file already; xbmhost makes XBM files of other pictures, and "
                 "load turns an XBM file into PBM or PNG";
        return false;
    default:
        *error = pictureKindRefusal(kind, claimedFormat(name));
        return false;
    }
}
