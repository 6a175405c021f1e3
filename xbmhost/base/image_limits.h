// The largest picture the converter takes in, and the largest it makes. A save
// holds the whole 1-bit picture in memory, and a grey or colour picture a byte
// a pixel besides: in a 32-bit process, 2^31 pixels (256 MiB of 1-bit rows),
// 2^28 pixels in grey levels (256 MiB) and a side of 2^24 pixels keep both
// well inside the address space. Every size read from a file, and every size a
// step computes, is checked here before anything is allocated for it.
#pragma once

#include <stdint.h>

#include <string>

constexpr int IMAGE_MAX_SIDE_LOG2 = 24;
constexpr int IMAGE_MAX_PIXELS_LOG2 = 31;
constexpr int IMAGE_MAX_GREY_PIXELS_LOG2 = 28;
constexpr int64_t IMAGE_MAX_SIDE = int64_t(1) << IMAGE_MAX_SIDE_LOG2;
constexpr int64_t IMAGE_MAX_PIXELS = int64_t(1) << IMAGE_MAX_PIXELS_LOG2;
constexpr int64_t IMAGE_MAX_GREY_PIXELS = int64_t(1) << IMAGE_MAX_GREY_PIXELS_LOG2;

// The most memory reading one picture may take: the grey picture it delivers
// (at most 2^28 bytes) and everything its decoder holds besides (the file
// held whole, the library's own arrays), so that a batch of -j N files stays
// within N times this. A decoder that would need more is refused first.
constexpr int64_t READER_MEMORY_MOST = int64_t(1) << 29;
constexpr const char READER_MEMORY_TEXT[] = "512 MiB";

// "W x H", for messages.
inline std::string imageSizeText(int64_t width, int64_t height) {
    return std::to_string(width) + " x " + std::to_string(height);
}

// True when width x height is within the limits; otherwise false with *why
// ("has no pixels", "is too large (...)"), to follow the image's name.
inline bool imageSizeAllowed(int64_t width, int64_t height, std::string* why) {
    if (width < 1 || height < 1) {
        *why = "has no pixels";
        return false;
    }
    // Each side is at most 2^24, so the product stays far inside 64 bits.
    if (width > IMAGE_MAX_SIDE || height > IMAGE_MAX_SIDE || width * height > IMAGE_MAX_PIXELS) {
        *why = "is too large (" + imageSizeText(width, height) + "; at most " +
               std::to_string(IMAGE_MAX_SIDE) + " pixels a side and 2^" +
               std::to_string(IMAGE_MAX_PIXELS_LOG2) + " pixels in all are taken)";
        return false;
    }
    return true;
}

// The same for a picture held in grey levels.
inline bool greyImageSizeAllowed(int64_t width, int64_t height, std::string* why) {
    if (!imageSizeAllowed(width, height, why)) return false;
    if (width * height > IMAGE_MAX_GREY_PIXELS) {
        *why = "is too large (" + imageSizeText(width, height) +
               "; grey and colour pictures may have at most 2^" +
               std::to_string(IMAGE_MAX_GREY_PIXELS_LOG2) + " pixels)";
        return false;
    }
    return true;
}
