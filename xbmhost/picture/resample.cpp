// Resampling through stb_image_resize: grey levels taken as sRGB, filtered in
// linear light. This file is compiled with SSE2 floating point on every build
// (see xbmhost/CMakeLists.txt), so that the same picture gives the same bytes.
#include "picture/resample.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wconversion"
#pragma GCC diagnostic ignored "-Wsign-conversion"
#pragma GCC diagnostic ignored "-Wshadow"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wdouble-promotion"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#include <stb_image_resize.h>
#pragma GCC diagnostic pop

bool resamplePixels(const GreyImage& from, int32_t width, int32_t height, GreyImage* to) {
    to->width = width;
    to->height = height;
    to->level.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 255);
    return stbir_resize_uint8_srgb(from.level.data(), from.width, from.height, 0, to->level.data(),
                                   width, height, 0, 1, STBIR_ALPHA_CHANNEL_NONE, 0) != 0;
}
