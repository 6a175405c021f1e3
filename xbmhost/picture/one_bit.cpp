#include "picture/one_bit.h"

#include <vector>

#include "base/image_limits.h"
#include "platform/interrupts.h"

namespace {

// round(65535 * the sRGB decoding of level / 255), written out so that no
// build's pow() can move a value.
const uint16_t LINEAR[256] = {
    0, 20, 40, 60, 80, 99, 119, 139, 159, 179, 199, 219,
    241, 264, 288, 313, 340, 367, 396, 427, 458, 491, 526, 562,
    599, 637, 677, 718, 761, 805, 851, 898, 947, 997, 1048, 1101,
    1156, 1212, 1270, 1330, 1391, 1453, 1517, 1583, 1651, 1720, 1790, 1863,
    1937, 2013, 2090, 2170, 2250, 2333, 2418, 2504, 2592, 2681, 2773, 2866,
    2961, 3058, 3157, 3258, 3360, 3464, 3570, 3678, 3788, 3900, 4014, 4129,
    4247, 4366, 4488, 4611, 4736, 4864, 4993, 5124, 5257, 5392, 5530, 5669,
    5810, 5953, 6099, 6246, 6395, 6547, 6700, 6856, 7014, 7174, 7335, 7500,
    7666, 7834, 8004, 8177, 8352, 8528, 8708, 8889, 9072, 9258, 9445, 9635,
    9828, 10022, 10219, 10417, 10619, 10822, 11028, 11235, 11446, 11658, 11873, 12090,
    12309, 12530, 12754, 12980, 13209, 13440, 13673, 13909, 14146, 14387, 14629, 14874,
    15122, 15371, 15623, 15878, 16135, 16394, 16656, 16920, 17187, 17456, 17727, 18001,
    18277, 18556, 18837, 19121, 19407, 19696, 19987, 20281, 20577, 20876, 21177, 21481,
    21787, 22096, 22407, 22721, 23038, 23357, 23678, 24002, 24329, 24658, 24990, 25325,
    25662, 26001, 26344, 26688, 27036, 27386, 27739, 28094, 28452, 28813, 29176, 29542,
    29911, 30282, 30656, 31033, 31412, 31794, 32179, 32567, 32957, 33350, 33745, 34143,
    34544, 34948, 35355, 35764, 36176, 36591, 37008, 37429, 37852, 38278, 38706, 39138,
    39572, 40009, 40449, 40891, 41337, 41785, 42236, 42690, 43147, 43606, 44069, 44534,
    45002, 45473, 45947, 46423, 46903, 47385, 47871, 48359, 48850, 49344, 49841, 50341,
    50844, 51349, 51858, 52369, 52884, 53401, 53921, 54445, 54971, 55500, 56032, 56567,
    57105, 57646, 58190, 58737, 59287, 59840, 60396, 60955, 61517, 62082, 62650, 63221,
    63795, 64372, 64952, 65535,
};

constexpr int32_t LINEAR_WHITE = 65535;
constexpr int32_t LINEAR_MIDDLE = 32768;

// The 8 x 8 Bayer matrix: ranks 0 to 63, spread so that every share of black
// is as even as 64 steps allow.
const uint8_t BAYER[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26},
    {12, 44, 4, 36, 14, 46, 6, 38}, {60, 28, 52, 20, 62, 30, 54, 22},
    {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37}, {63, 31, 55, 23, 61, 29, 53, 21},
};

// Pixel x's bit in its byte of a packed row: pixel 0 in the top bit.
uint8_t bitOf(int32_t x) {
    return static_cast<uint8_t>(0x80u >> (x & 7));
}

size_t byteIndex(size_t rowLength, int32_t x, int32_t y) {
    return static_cast<size_t>(y) * rowLength + static_cast<size_t>(x >> 3);
}

void setBlack(HostBitmap* out, size_t rowLength, int32_t x, int32_t y) {
    uint8_t& byte = out->bits[byteIndex(rowLength, x, y)];
    byte = static_cast<uint8_t>(byte | bitOf(x));
}

// The pixels one rule is run over: a rectangle of levels, each row stride
// apart and each pixel step apart (0 for an area of one level), drawn into
// the bitmap at left, top. Pixels that fall inside skip are not drawn: there
// the picture's own pixels go.
struct Region {
    const uint8_t* first;
    size_t stride, step;
    int32_t width, height;
    int32_t left, top;
    PictureArea skip; // width 0: none
};

uint8_t levelAt(const Region& r, int32_t x, int32_t y) {
    return r.first[static_cast<size_t>(y) * r.stride + static_cast<size_t>(x) * r.step];
}

void drawBlack(const Region& r, HostBitmap* out, size_t rowLength, int32_t x, int32_t y) {
    const int32_t bx = r.left + x, by = r.top + y;
    const PictureArea& s = r.skip;
    if (s.width != 0 && bx >= s.left && bx < s.left + s.width && by >= s.top &&
        by < s.top + s.height)
        return;
    setBlack(out, rowLength, bx, by);
}

// Error diffusion over rows of linear light kept as integers. Each pixel
// becomes black or white by the middle of linear light, and its error goes to
// the neighbours ahead of it in the given shares. Rows run left to right, or
// alternately both ways (serpentine) so that no drift builds to one side.
// Error never leaves the region.
struct Spread {
    int32_t dx, dy, weight;
};

bool diffuse(const Region& r, const Spread* spread, int32_t count, int32_t divisor, bool serpentine,
             HostBitmap* out, size_t rowLength) {
    const int32_t w = r.width;
    // Three rows of pending error (the row and the two after it), with a
    // margin of two pixels each side so that no neighbour is out of range.
    const size_t stride = static_cast<size_t>(w) + 4;
    std::vector<int32_t> error(3 * stride, 0);
    for (int32_t y = 0; y < r.height; ++y) {
        if (interrupted()) return false;
        const bool backwards = serpentine && (y & 1) != 0;
        int32_t* here = &error[static_cast<size_t>(y % 3) * stride + 2];
        for (int32_t i = 0; i < w; ++i) {
            const int32_t x = backwards ? w - 1 - i : i;
            const int32_t value = LINEAR[levelAt(r, x, y)] + here[x];
            const bool black = value < LINEAR_MIDDLE;
            if (black) drawBlack(r, out, rowLength, x, y);
            const int32_t residue = value - (black ? 0 : LINEAR_WHITE);
            for (int32_t k = 0; k < count; ++k) {
                const int32_t nx = x + (backwards ? -spread[k].dx : spread[k].dx);
                if (nx < 0 || nx >= w || y + spread[k].dy >= r.height) continue;
                int32_t* row = &error[static_cast<size_t>((y + spread[k].dy) % 3) * stride + 2];
                row[nx] += residue * spread[k].weight / divisor;
            }
            here[x] = 0;
        }
    }
    return true;
}

// One rule over one region, as if the region were the whole picture: the
// ordered pattern starts at its corner and diffused error stays inside it.
bool ruleOver(const Region& r, const OneBitRule& rule, int threshold, HostBitmap* out,
              size_t rowLength) {
    switch (rule.dither) {
    case Dither::None:
        for (int32_t y = 0; y < r.height; ++y) {
            if (interrupted()) return false;
            for (int32_t x = 0; x < r.width; ++x) {
                if (levelAt(r, x, y) < threshold) drawBlack(r, out, rowLength, x, y);
            }
        }
        return true;
    case Dither::Ordered:
        for (int32_t y = 0; y < r.height; ++y) {
            if (interrupted()) return false;
            for (int32_t x = 0; x < r.width; ++x) {
                // Black where the light is below the cell's rank, taken at
                // the middle of its 1/64 step.
                const int32_t rank = BAYER[y & 7][x & 7];
                const int32_t light = LINEAR[levelAt(r, x, y)];
                if (light * 128 < (2 * rank + 1) * LINEAR_WHITE) drawBlack(r, out, rowLength, x, y);
            }
        }
        return true;
    case Dither::FloydSteinberg: {
        static const Spread FS[] = {{1, 0, 7}, {-1, 1, 3}, {0, 1, 5}, {1, 1, 1}};
        return diffuse(r, FS, 4, 16, true, out, rowLength);
    }
    case Dither::Atkinson: {
        // Six shares of 1/8: a quarter of the error is dropped by design,
        // which keeps highlights and shadows clean.
        static const Spread ATKINSON[] = {{1, 0, 1}, {2, 0, 1}, {-1, 1, 1},
                                          {0, 1, 1}, {1, 1, 1}, {0, 2, 1}};
        return diffuse(r, ATKINSON, 6, 8, false, out, rowLength);
    }
    }
    return true;
}

bool barred(const GreyImage& grey) {
    const PictureArea& a = grey.area;
    return a.width != 0 && (a.width != grey.width || a.height != grey.height);
}

// The level of the bars: a pixel outside the picture's area, which a resize
// centres, so that a bar lies above it, left of it, below it or right of it.
uint8_t barLevel(const GreyImage& grey) {
    const PictureArea& a = grey.area;
    const bool below = a.top + a.height < grey.height;
    const int32_t x = a.left > 0 || a.top > 0 || below ? 0 : grey.width - 1;
    const int32_t y = a.top > 0 ? 0 : a.left > 0 ? a.top : below ? grey.height - 1 : 0;
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(grey.width);
    return grey.level[at + static_cast<size_t>(x)];
}

} // namespace

bool otsuThreshold(const GreyImage& grey, int* threshold) {
    uint64_t histogram[256] = {};
    const bool barred = grey.area.width != 0;
    const int32_t top = barred ? grey.area.top : 0;
    const int32_t height = barred ? grey.area.height : grey.height;
    const size_t left = barred ? static_cast<size_t>(grey.area.left) : 0;
    const size_t width = barred ? static_cast<size_t>(grey.area.width)
                                : static_cast<size_t>(grey.width);
    for (int32_t y = top; y < top + height; ++y) {
        if (interrupted()) return false;
        const uint8_t* row =
            &grey.level[static_cast<size_t>(y) * static_cast<size_t>(grey.width) + left];
        for (size_t x = 0; x < width; ++x)
            ++histogram[row[x]];
    }
    const uint64_t total = width * static_cast<uint64_t>(height);
    uint64_t sumAll = 0;
    for (int v = 0; v < 256; ++v)
        sumAll += static_cast<uint64_t>(v) * histogram[v];
    // Between-class variance for levels 0..t against t+1..255, in integers so
    // that every build picks the same level: class weights in 1/32768 of the
    // pixels, means in 1/256 of a level; the product stays below 2^62.
    uint64_t n0 = 0, sum0 = 0, best = 0;
    int bestT = 127;
    for (int t = 0; t < 255; ++t) {
        n0 += histogram[t];
        sum0 += static_cast<uint64_t>(t) * histogram[t];
        const uint64_t n1 = total - n0;
        if (n0 == 0 || n1 == 0) continue;
        const uint64_t mean0 = (sum0 << 8) / n0;
        const uint64_t mean1 = ((sumAll - sum0) << 8) / n1;
        const uint64_t apart = mean1 - mean0;
        const uint64_t between = ((n0 << 15) / total) * ((n1 << 15) / total) * apart * apart;
        if (between > best) {
            best = between;
            bestT = t;
        }
    }
    *threshold = bestT + 1; // levels up to bestT are black
    return true;
}

// Bars are drawn on their own, as a picture of their level the size of the
// whole; the picture's area is then made as if it were alone at its size, so
// that bars never change a pixel of it nor it one of theirs.
bool greyToBitmap(const GreyImage& grey, const OneBitRule& rule, HostBitmap* out,
                  std::string* why) {
    HostBitmap bitmap;
    bitmap.width = grey.width;
    bitmap.height = grey.height;
    const size_t rowLength = static_cast<size_t>(hostRowLength(grey.width));
    bitmap.bits.assign(rowLength * static_cast<size_t>(grey.height), 0);
    const size_t w = static_cast<size_t>(grey.width);
    int threshold = rule.threshold;
    bool done = rule.dither != Dither::None || !rule.otsu || otsuThreshold(grey, &threshold);
    if (done && barred(grey)) {
        const uint8_t level = barLevel(grey);
        const PictureArea& a = grey.area;
        const Region bars = {&level, 0, 0, grey.width, grey.height, 0, 0, a};
        const size_t corner = static_cast<size_t>(a.top) * w + static_cast<size_t>(a.left);
        const uint8_t* first = &grey.level[corner];
        const Region inner = {first, w, 1, a.width, a.height, a.left, a.top, PictureArea()};
        done = ruleOver(bars, rule, threshold, &bitmap, rowLength) &&
               ruleOver(inner, rule, threshold, &bitmap, rowLength);
    } else if (done) {
        const Region whole = {grey.level.data(), w, 1, grey.width, grey.height, 0, 0, {}};
        done = ruleOver(whole, rule, threshold, &bitmap, rowLength);
    }
    if (!done) {
        *why = "interrupted";
        return false;
    }
    *out = std::move(bitmap);
    return true;
}

bool bitmapToGrey(const HostBitmap& bits, GreyImage* out, std::string* why) {
    std::string limit;
    if (!greyImageSizeAllowed(bits.width, bits.height, &limit)) {
        *why = "cannot turn, mirror or resize the picture in grey levels: it " + limit;
        return false;
    }
    const size_t rowLength = static_cast<size_t>(hostRowLength(bits.width));
    const size_t w = static_cast<size_t>(bits.width);
    GreyImage grey;
    grey.width = bits.width;
    grey.height = bits.height;
    grey.level.assign(w * static_cast<size_t>(bits.height), 255);
    for (int32_t y = 0; y < bits.height; ++y) {
        if (interrupted()) {
            *why = "interrupted";
            return false;
        }
        for (int32_t x = 0; x < bits.width; ++x) {
            if (bits.bits[byteIndex(rowLength, x, y)] & bitOf(x))
                grey.level[static_cast<size_t>(y) * w + static_cast<size_t>(x)] = 0;
        }
    }
    *out = std::move(grey);
    return true;
}
