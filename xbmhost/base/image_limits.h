// The largest picture the converter takes in. A save holds the whole 1-bit
// picture in memory, and a grey or colour picture a byte a pixel besides: in a
// 32-bit process, 256 MiB of 1-bit rows (2^31 pixels), 256 MiB of grey levels
// (2^28 pixels) and a side of 2^24 pixels keep both well inside the address
// space. Every size read from a file is checked here before anything is
// allocated for it.
#pragma once

#include <stdint.h>

#include <string>

constexpr int64_t IMAGE_MAX_SIDE = int64_t(1) << 24;
constexpr int64_t IMAGE_MAX_ROW_BYTES_TOTAL = int64_t(1) << 28;
constexpr int64_t IMAGE_MAX_GREY_PIXELS = int64_t(1) << 28;

// True when width x height is within the limits; otherwise false with *why
// ("has no pixels", "is too large (...)"), to follow the image's name.
inline bool imageSizeAllowed(int64_t width, int64_t height, std::string* why) {
    if (width < 1 || height < 1) {
        *why = "has no pixels";
        return false;
    }
    const int64_t rowBytes = (width + 7) / 8;
    if (width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE ||
        height > IMAGE_MAX_ROW_BYTES_TOTAL / rowBytes) {
        *why = "is too large (" + std::to_string(width) + " x " +
               std::to_string(height) +
               "; at most 16777216 pixels a side and 2^31 pixels in all are taken)";
        return false;
    }
    return true;
}

// The same for a picture held in grey levels.
inline bool greyImageSizeAllowed(int64_t width, int64_t height, std::string* why) {
    if (!imageSizeAllowed(width, height, why)) return false;
    if (height > IMAGE_MAX_GREY_PIXELS / width) {
        *why = "is too large (" + std::to_string(width) + " x " + std::to_string(height) +
               "; grey and colour pictures may have at most 2^28 pixels)";
        return false;
    }
    return true;
}
