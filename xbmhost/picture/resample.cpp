// Resampling through stb_image_resize: grey levels taken as sRGB, filtered in
// linear light. This file is compiled with SSE2 floating point on every build
// (see xbmhost/CMakeLists.txt), so that the same picture gives the same bytes.
#include "picture/resample.h"

#include "picture/stb_resize.h"
#include "platform/interrupts.h"

namespace {

// A band's work in pixels touched (its input rows across the input, its
// output rows across the output): some tens of milliseconds, so that a stop
// is seen soon.
constexpr int64_t BAND_WORK = int64_t(1) << 23;

// Each band repeats some work: it filters again the input rows that reach
// over its edges (two output rows' worth on each side when shrinking), and
// the library prepares its filters afresh, which for a picture made narrower
// takes some output width times input width steps. Bands are made long
// enough that this stays within an eighth of their own work; a picture whose
// filters cost more than that is resampled in one call.
constexpr int64_t REPEAT_SHARE = 8;

// At least this many rows a band: the edges repeat at most an eighth of the
// work, and from the second band on the shifted positions below are exact.
constexpr int64_t MIN_BAND_ROWS = 32;

} // namespace

// The picture is resampled in bands of output rows, each through the
// library's subpixel call with the whole input, the scales the whole call
// would use and the band's first row as the offset, so that a stop is seen
// between bands. When shrinking, a band's positions are the whole call's less
// a whole number of rows, which floating point subtracts exactly (both below
// 2^24 and, past the first band, within a factor of two of each other): every
// band computes the same filters and sums in the same order. When enlarging,
// the centre of every output row is the whole call's exactly; only the ends of
// a filter's reach may differ in the last place, where its weight is next to
// nothing. No byte has been seen to differ from one whole call
// (tests/xbmhost/picture_steps_test.cpp holds both to it).
bool resamplePixels(const GreyImage& from, int32_t width, int32_t height, GreyImage* to) {
    const float scaleX = static_cast<float>(width) / static_cast<float>(from.width);
    const float scaleY = static_cast<float>(height) / static_cast<float>(from.height);
    const int64_t fromWidth = from.width, toWidth = width;
    const int64_t rowWork = toWidth + fromWidth * from.height / height + 1;
    const int64_t filters =
        toWidth < fromWidth ? toWidth * fromWidth / 2 : toWidth + fromWidth + from.height;
    int64_t bandRows = BAND_WORK / rowWork;
    if (bandRows < REPEAT_SHARE * filters / rowWork) bandRows = REPEAT_SHARE * filters / rowWork;
    if (bandRows < MIN_BAND_ROWS) bandRows = MIN_BAND_ROWS;
    GreyImage resampled;
    resampled.width = width;
    resampled.height = height;
    resampled.level.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 255);
    for (int32_t first = 0; first < height;) {
        if (interrupted()) return false;
        const int64_t rows = bandRows < height - first ? bandRows : height - first;
        if (stbir_resize_subpixel(from.level.data(), from.width, from.height, 0,
                                  &resampled.level[static_cast<size_t>(first) *
                                                   static_cast<size_t>(width)],
                                  width, static_cast<int>(rows), 0, STBIR_TYPE_UINT8, 1,
                                  STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                                  STBIR_FILTER_DEFAULT, STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_SRGB,
                                  nullptr, scaleX, scaleY, 0.0f, static_cast<float>(first)) == 0) {
            return false;
        }
        first += static_cast<int32_t>(rows);
    }
    *to = std::move(resampled);
    return true;
}
