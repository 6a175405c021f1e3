// What a file is, told from its first bytes and never from its name.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include <string>

enum class PictureKind {
    Unknown, // none of the kinds below
    Empty,
    Text,
    // Read by the converter.
    Png,
    Jpeg,
    Gif,
    Bmp,
    Netpbm,
    Xbm,
    // Known, and not read.
    WebP,
    Tiff,
    Ico,
    Qoi,
    Heif,
    Avif,
    Pdf,
    Svg,
    Jpeg2000,
    Psd,
};

// The most bytes pictureKindOf looks at.
constexpr size_t PICTURE_KIND_PREFIX = 32;

// The kind of a file that starts with start[0..length).
PictureKind pictureKindOf(const uint8_t* start, size_t length);

// "a WebP picture", "an XBM file", "text", "empty": to follow "is" or "starts like".
const char* pictureKindDescription(PictureKind kind);

// The formats the converter reads, for messages.
extern const char* const READABLE_PICTURES;

// The line for an input of a kind not read: "a WebP picture; xbmhost reads ...",
// or, when the name claims a format it is not, "not a PNG picture (it starts
// like text); xbmhost reads ...". claimed is the format the name says, or null.
std::string pictureKindRefusal(PictureKind kind, const char* claimed);
