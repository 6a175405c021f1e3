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
// enough that this stays within their own work, and no longer: a band then
// takes at most about twice its share, and a stop is still seen within some
// tens of milliseconds after a reduction has left the filter a picture at
// most four times the size asked for.
constexpr int64_t REPEAT_SHARE = 1;

// At least this many rows a band: the edges repeat at most an eighth of the
// work, and from the second band on the shifted positions below are exact.
constexpr int64_t MIN_BAND_ROWS = 32;

// The filter is left at least this many input pixels for each pixel it
// makes: enough that a box's edges do not show through it.
constexpr int32_t REDUCING_GAP = 2;

// The library's input: 8-bit sRGB levels, or linear light after a reduction.
struct Input {
    const void* pixels;
    int32_t width, height;
    stbir_datatype type;
    stbir_colorspace space;
    size_t pixelBytes;
};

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
bool resampleBands(const Input& in, float scaleX, float scaleY, int32_t width, int32_t height,
                   uint8_t* out) {
    const int64_t fromWidth = in.width, toWidth = width;
    const int64_t rowWork = toWidth + fromWidth * in.height / height + 1;
    const int64_t filters =
        toWidth < fromWidth ? toWidth * fromWidth / 2 : toWidth + fromWidth + in.height;
    int64_t bandRows = BAND_WORK / rowWork;
    if (bandRows < REPEAT_SHARE * filters / rowWork) bandRows = REPEAT_SHARE * filters / rowWork;
    if (bandRows < MIN_BAND_ROWS) bandRows = MIN_BAND_ROWS;
    std::vector<uint8_t> band;
    for (int32_t first = 0; first < height;) {
        if (interrupted()) return false;
        const int64_t rows = bandRows < height - first ? bandRows : height - first;
        uint8_t* to = &out[static_cast<size_t>(first) * static_cast<size_t>(width)];
        const size_t count = static_cast<size_t>(rows) * static_cast<size_t>(width);
        // Linear light comes out as linear light, made levels below.
        if (in.type != STBIR_TYPE_UINT8) band.resize(count * in.pixelBytes);
        if (stbir_resize_subpixel(in.pixels, in.width, in.height, 0,
                                  in.type == STBIR_TYPE_UINT8 ? static_cast<void*>(to)
                                                              : static_cast<void*>(band.data()),
                                  width, static_cast<int>(rows), 0, in.type, 1,
                                  STBIR_ALPHA_CHANNEL_NONE, 0, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP,
                                  STBIR_FILTER_DEFAULT, STBIR_FILTER_DEFAULT, in.space, nullptr,
                                  scaleX, scaleY, 0.0f, static_cast<float>(first)) == 0) {
            return false;
        }
        if (in.type == STBIR_TYPE_UINT16) {
            const uint16_t* light = reinterpret_cast<const uint16_t*>(band.data());
            for (size_t i = 0; i < count; ++i)
                to[i] = stbir__linear_to_srgb_uchar(static_cast<float>(light[i]) / 65535.0f);
        }
        first += static_cast<int32_t>(rows);
    }
    return true;
}

} // namespace

int32_t reductionFactor(int32_t from, int32_t to) {
    const int32_t factor = from / (to * REDUCING_GAP);
    return factor > 1 ? factor : 1;
}

// A box may hold up to 2^28 pixels of up to 65535 each: sums are kept in 64
// bits. Integers, so that every build sums and rounds alike.
bool boxReduced(const GreyImage& from, int32_t fx, int32_t fy, LinearImage* to) {
    uint16_t linear[256];
    for (int v = 0; v < 256; ++v)
        linear[v] = static_cast<uint16_t>(stbir__srgb_uchar_to_linear_float[v] * 65535.0f + 0.5f);
    LinearImage reduced;
    reduced.width = (from.width + fx - 1) / fx;
    reduced.height = (from.height + fy - 1) / fy;
    const size_t rw = static_cast<size_t>(reduced.width), w = static_cast<size_t>(from.width);
    reduced.light.resize(rw * static_cast<size_t>(reduced.height));
    std::vector<uint64_t> sums(rw);
    for (int32_t ry = 0; ry < reduced.height; ++ry) {
        if (interrupted()) return false;
        const int32_t y0 = ry * fy, y1 = y0 + fy < from.height ? y0 + fy : from.height;
        for (uint64_t& s : sums)
            s = 0;
        for (int32_t y = y0; y < y1; ++y) {
            const uint8_t* row = &from.level[static_cast<size_t>(y) * w];
            for (size_t rx = 0, x = 0; rx < rw; ++rx) {
                const size_t end =
                    x + static_cast<size_t>(fx) < w ? x + static_cast<size_t>(fx) : w;
                uint64_t s = 0;
                for (; x < end; ++x)
                    s += linear[row[x]];
                sums[rx] += s;
            }
        }
        const uint64_t rows = static_cast<uint64_t>(y1 - y0);
        uint16_t* out = &reduced.light[static_cast<size_t>(ry) * rw];
        for (size_t rx = 0; rx < rw; ++rx) {
            const uint64_t columns =
                rx + 1 < rw ? static_cast<uint64_t>(fx) : w - rx * static_cast<size_t>(fx);
            const uint64_t n = rows * columns;
            out[rx] = static_cast<uint16_t>((sums[rx] + n / 2) / n);
        }
    }
    *to = std::move(reduced);
    return true;
}

bool resamplePixels(const GreyImage& from, int32_t width, int32_t height, GreyImage* to) {
    const int32_t fx = reductionFactor(from.width, width);
    const int32_t fy = reductionFactor(from.height, height);
    GreyImage resampled;
    resampled.width = width;
    resampled.height = height;
    resampled.level.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 255);
    if (fx == 1 && fy == 1) {
        const Input in = {from.level.data(),     from.width, from.height, STBIR_TYPE_UINT8,
                          STBIR_COLORSPACE_SRGB, 1};
        if (!resampleBands(in, static_cast<float>(width) / static_cast<float>(from.width),
                           static_cast<float>(height) / static_cast<float>(from.height), width,
                           height, resampled.level.data()))
            return false;
    } else {
        // The scales map the reduced picture's pixels onto the boxes they
        // average, so that the picture keeps its place to the last box.
        LinearImage reduced;
        if (!boxReduced(from, fx, fy, &reduced)) return false;
        const Input in = {reduced.light.data(), reduced.width,           reduced.height,
                          STBIR_TYPE_UINT16,    STBIR_COLORSPACE_LINEAR, 2};
        if (!resampleBands(in,
                           static_cast<float>(width) * static_cast<float>(fx) /
                               static_cast<float>(from.width),
                           static_cast<float>(height) * static_cast<float>(fy) /
                               static_cast<float>(from.height),
                           width, height, resampled.level.data()))
            return false;
    }
    *to = std::move(resampled);
    return true;
}
