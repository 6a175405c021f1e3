/*
 * Tells a file's kind by matching its first bytes against signatures, and words the message for a
 * kind that is not read. pictureKindOf tries the fixed signatures first, then a search for an SVG
 * element, then whether all the bytes could be text; the first match decides, so the order of the
 * tests is part of the result. No state is kept: the caller passes in the bytes, and may hand the
 * kind it gets to pictureKindRefusal.
 */
#include "formats/picture_kinds.h"

#include <string.h>

namespace {

bool startsWith(const uint8_t* start, size_t length, const char* magic, size_t magicLength) {
    // The length is tested first, so memcmp never reads past the bytes given. magicLength is
    // passed in because some signatures contain zero bytes, where strlen would stop.
    return length >= magicLength && memcmp(start, magic, magicLength) == 0;
}

bool isNetpbmDigit(uint8_t c) {
    return c >= '1' && c <= '7';
}

// Bytes that plain text (ASCII or UTF-8) is made of: printable ASCII, tab,
// line ends, form feed, and bytes of multibyte UTF-8 sequences.
bool isTextByte(uint8_t c) {
    // Bytes from 0x80 up pass one by one, without a check that they form valid UTF-8. A zero byte
    // fails.
    return (c >= 0x20 && c != 0x7F) || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// An ISO base media file (HEIF, AVIF): a box "ftyp" at offset 4 and its brand.
PictureKind mediaFileKind(const uint8_t* start, size_t length) {
    // Twelve bytes cover the box length, "ftyp" and the main brand. The compatible brands that may
    // follow are not looked at.
    if (length < 12 || memcmp(start + 4, "ftyp", 4) != 0) return PictureKind::Unknown;
    const uint8_t* brand = start + 8;
    if (memcmp(brand, "avif", 4) == 0 || memcmp(brand, "avis", 4) == 0) return PictureKind::Avif;
    static const char* const HEIF_BRANDS[] = {"heic", "heix", "hevc", "hevx",
                                              "heim", "heis", "mif1", "msf1"};
    for (const char* heif : HEIF_BRANDS)
        if (memcmp(brand, heif, 4) == 0) return PictureKind::Heif;
    return PictureKind::Unknown;
}

// XML or SVG text: an SVG element among the first bytes.
bool looksLikeSvg(const uint8_t* start, size_t length) {
    static const char SVG[] = "<svg";
    // Written as i + 4 <= length because length - 4 would wrap round for fewer than 4 bytes. With
    // 32 bytes the last start tried is 28.
    for (size_t i = 0; i + 4 <= length; ++i)
        if (memcmp(start + i, SVG, 4) == 0) return true;
    return false;
}

} // namespace

const char* const READABLE_PICTURES = "PNG, JPEG, GIF, BMP, PBM, PGM, PPM, PAM and XBM";

PictureKind pictureKindOf(const uint8_t* start, size_t length) {
    if (length == 0) return PictureKind::Empty;
    // An array of characters has no terminator, so sizeof gives exactly the 8 signature bytes.
    static const char PNG[] = {'\x89', 'P', 'N', 'G', '\r', '\n', '\x1A', '\n'};
    if (startsWith(start, length, PNG, sizeof PNG)) return PictureKind::Png;
    if (startsWith(start, length, "\xFF\xD8\xFF", 3)) return PictureKind::Jpeg;
    if (startsWith(start, length, "GIF87a", 6) || startsWith(start, length, "GIF89a", 6))
        return PictureKind::Gif;
    if (startsWith(start, length, "BM", 2)) return PictureKind::Bmp;
    if (length >= 2 && start[0] == 'P' && isNetpbmDigit(start[1])) return PictureKind::Netpbm;
    // RIFF is a container that WAV and AVI use too, so the form name at offset 8 decides; bytes 4
    // to 7 hold a size and are skipped.
    if (length >= 12 && startsWith(start, length, "RIFF", 4) && memcmp(start + 8, "WEBP", 4) == 0)
        return PictureKind::WebP;
    // The number 42 in little-endian and in big-endian order, after the matching byte order mark.
    if (startsWith(start, length, "II*\0", 4) || startsWith(start, length, "MM\0*", 4))
        return PictureKind::Tiff;
    // Icons and cursors share this header and differ in the type, 1 or 2.
    if (startsWith(start, length, "\0\0\1\0", 4) || startsWith(start, length, "\0\0\2\0", 4))
        return PictureKind::Ico;
    if (startsWith(start, length, "qoif", 4)) return PictureKind::Qoi;
    if (startsWith(start, length, "%PDF", 4)) return PictureKind::Pdf;
    if (startsWith(start, length, "8BPS", 4)) return PictureKind::Psd;
    // The boxed file format first, then the bare codestream. The j ends the escape \x0C, as it is
    // no hex digit.
    if (startsWith(start, length, "\0\0\0\x0CjP  ", 8) ||
        startsWith(start, length, "\xFF\x4F\xFF\x51", 4))
        return PictureKind::Jpeg2000;
    const PictureKind media = mediaFileKind(start, length);
    if (media != PictureKind::Unknown) return media;
    // An XBM file starts with its #define (or a comment before it).
    if (startsWith(start, length, "#define", 7) || startsWith(start, length, "/*", 2))
        return PictureKind::Xbm;
    // SVG, like XBM above, is made of text bytes, so it has to be tested before the text check or
    // it would be reported as Text.
    if (looksLikeSvg(start, length)) return PictureKind::Svg;
    // One byte outside the text set is enough for Unknown. Only the bytes passed in are judged,
    // not the rest of the file.
    for (size_t i = 0; i < length; ++i)
        if (!isTextByte(start[i])) return PictureKind::Unknown;
    return PictureKind::Text;
}

const char* pictureKindDescription(PictureKind kind) {
    switch (kind) {
    case PictureKind::Unknown:
        return "a file of no kind xbmhost knows";
    case PictureKind::Empty:
        return "an empty file";
    case PictureKind::Text:
        return "text";
    case PictureKind::Png:
        return "a PNG picture";
    case PictureKind::Jpeg:
        return "a JPEG picture";
    case PictureKind::Gif:
        return "a GIF picture";
    case PictureKind::Bmp:
        return "a BMP picture";
    case PictureKind::Netpbm:
        return "a netpbm picture";
    case PictureKind::Xbm:
        return "an XBM file";
    case PictureKind::WebP:
        return "a WebP picture";
    case PictureKind::Tiff:
        return "a TIFF picture";
    case PictureKind::Ico:
        return "a Windows icon (ICO or CUR)";
    case PictureKind::Qoi:
        return "a QOI picture";
    case PictureKind::Heif:
        return "a HEIF picture";
    case PictureKind::Avif:
        return "an AVIF picture";
    case PictureKind::Pdf:
        return "a PDF document";
    case PictureKind::Svg:
        return "an SVG drawing";
    case PictureKind::Jpeg2000:
        return "a JPEG 2000 picture";
    case PictureKind::Psd:
        return "a Photoshop document";
    }
    // Reached only by a value that is none of the enumerators. With no default in the switch, a
    // compiler can warn when a new kind lacks its case.
    return "a file of no kind xbmhost knows";
}

std::string pictureKindRefusal(PictureKind kind, const char* claimed) {
    std::string line;
    if (claimed != nullptr) {
        // Unknown and Empty get wording of their own, since their descriptions would not read well
        // after "starts like".
        line = std::string("not a ") + claimed + " picture (it " +
               (kind == PictureKind::Unknown ? std::string("is not one of the kinds xbmhost knows")
                : kind == PictureKind::Empty
                    ? std::string("is empty")
                    : std::string("starts like ") + pictureKindDescription(kind)) +
               ")";
    } else {
        line = pictureKindDescription(kind);
    }
    return line + "; xbmhost reads " + READABLE_PICTURES;
}
