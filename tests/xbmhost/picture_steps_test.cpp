// The picture steps at their edges, on both builds: the size limits at their
// boundaries, sizes a step would compute beyond them refused with both sizes
// named, and resampling in bands giving the bytes of one whole call of the
// library, and the boxes of a large shrink exact.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "base/image_limits.h"
#include "picture/one_bit.h"
#include "picture/resample.h"
#include "picture/stb_resize.h"
#include "picture/transform.h"

namespace {

// Counted rather than stopping at the first, so one run reports every failed check; main turns the
// count into the exit status.
int failures = 0;

void expect(bool ok, const std::string& what) {
    printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++failures;
}

// Takes 64-bit sides because callers pass sides beyond the limits. The spacing matters:
// refusedResizes searches the refusal for this exact form.
std::string size(int64_t w, int64_t h) {
    return std::to_string(w) + " x " + std::to_string(h);
}

void limits() {
    struct Case {
        int64_t width, height;
        bool taken, grey;
        const char* why;
    };
    // The products sit tightly around the limits: 46340 squared is 2147395600, just under 2^31 =
    // 2147483648, and 46341 squared is 2147488281, just over. 16384 squared is exactly 2^28. The
    // case of 2^24 + 1 by 1 has few pixels, so the side limit alone must refuse it.
    const Case cases[] = {
        {46340, 46340, true, false, "under 2^31 pixels, though its rows take more than 2^28 bytes"},
        {46341, 46341, false, false, "over 2^31 pixels"},
        {65536, 32768, true, false, "2^31 pixels exactly"},
        {65536, 32769, false, false, "one row over 2^31 pixels"},
        {int64_t(1) << 24, 128, true, false, "the longest side, 2^31 pixels"},
        {(int64_t(1) << 24) + 1, 1, false, false, "a side over 2^24"},
        {16384, 16384, true, true, "2^28 pixels: the largest grey picture"},
        {16384, 16385, true, false, "one row over the grey limit"},
        {1, 1, true, true, "one pixel"},
        {0, 5, false, false, "no pixels"},
    };
    for (const Case& c : cases) {
        std::string why;
        const bool taken = imageSizeAllowed(c.width, c.height, &why);
        const bool grey = greyImageSizeAllowed(c.width, c.height, &why);
        expect(taken == c.taken && grey == c.grey,
               size(c.width, c.height) + " (" + c.why + "): want taken " + (c.taken ? "yes" : "no") +
                   ", grey " + (c.grey ? "yes" : "no") + "; have " + (taken ? "yes" : "no") +
                   ", " + (grey ? "yes" : "no"));
    }
    std::string why;
    // The return value is left unused because the table above already covers this size; here the
    // wording counts.
    imageSizeAllowed(46341, 46341, &why);
    expect(why == "is too large (46341 x 46341; at most 16777216 pixels a side and 2^31 pixels in "
                  "all are taken)",
           "the message states the limit that was checked: " + why);
}

GreyImage flat(int32_t width, int32_t height) {
    GreyImage grey;
    grey.width = width;
    grey.height = height;
    grey.level.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 100);
    return grey;
}

void refusedResizes() {
    struct Case {
        int32_t width, height;
        const char* resize;
        const char* to;
        const char* why;
    };
    // Each size in the third column is what the step must compute before refusing. 8388609 x 512
    // is 4294967808, or 2^32 + 512: cut to 32 bits it would become 512 and look like a harmless
    // 512 x 512. In the last case the width is 16777216 / 3, rounded down to 5592405.
    const Case cases[] = {
        {1, 8388609, "512x", "512 x 4294967808", "the height leaves 32 bits"},
        {2, 1, "x16777216", "33554432 x 16777216", "the width follows past 2^24"},
        {3, 1, "16384x16385!", "16384 x 16385", "exactly, one row over the grey limit"},
        {1, 3, "x16777216", "5592405 x 16777216", "far over the grey limit"},
    };
    for (const Case& c : cases) {
        GreyImage grey = flat(c.width, c.height);
        Resize resize;
        std::string why;
        // The text has to parse, so that the refusal is known to come from resizeGrey and not from
        // the parser.
        const bool parsed = parseResize(c.resize, &resize);
        const bool resized = parsed && resizeGrey(&grey, resize, 255, &why);
        const std::string from = size(c.width, c.height);
        // A refusal must leave the caller's picture as it was, so the width and the number of
        // levels are checked along with the message.
        expect(parsed && !resized && why.find(from + " to " + c.to) != std::string::npos &&
                   grey.width == c.width && grey.level.size() == static_cast<size_t>(c.width) *
                                                                    static_cast<size_t>(c.height),
               from + " --resize " + c.resize + " (" + c.why + "): want refused from " + from +
                   " to " + c.to + ", the picture kept; have " + (resized ? "resized" : why));
    }
    // One row and one column over the grey limit. As bits the picture is small, but at a byte a
    // pixel the levels would take 268468225 bytes, so the refusal should leave level empty.
    HostBitmap bits;
    bits.width = 16385;
    bits.height = 16385;
    bits.bits.assign(static_cast<size_t>(hostRowLength(bits.width)) * 16385, 0);
    GreyImage grey;
    std::string why;
    const bool made = bitmapToGrey(bits, &grey, &why);
    expect(!made && why.find("16385 x 16385") != std::string::npos && grey.level.empty(),
           "a 1-bit picture beyond the grey limit is not turned into grey: " +
               (made ? std::string("it was") : why));
}

// A small generator giving the same bytes on every run. It returns the top 8 bits because the low
// bits of such a generator repeat after short periods.
uint32_t next(uint32_t* state) {
    *state = *state * 1664525u + 1013904223u;
    return *state >> 24;
}

// One whole call of the library for what resamplePixels does in bands: the
// levels themselves, or after a reduction the boxes' linear light, made
// levels as the bands make them.
std::vector<uint8_t> wholeCall(const GreyImage& from, int32_t toWidth, int32_t toHeight) {
    std::vector<uint8_t> whole(static_cast<size_t>(toWidth) * static_cast<size_t>(toHeight));
    const int32_t fx = reductionFactor(from.width, toWidth);
    const int32_t fy = reductionFactor(from.height, toHeight);
    // Without a reduction on either side the library works on the levels directly. If just one
    // side is reduced, both go through the linear light path, as with boxes of 2 x 1.
    if (fx == 1 && fy == 1) {
        stbir_resize_uint8_srgb(from.level.data(), from.width, from.height, 0, whole.data(),
                                toWidth, toHeight, 0, 1, STBIR_ALPHA_CHANNEL_NONE, 0);
        return whole;
    }
    LinearImage reduced;
    if (!boxReduced(from, fx, fy, &reduced)) return {};
    std::vector<uint16_t> light(whole.size());
    // The scale is output pixels per box, taken from the original side and not from reduced.width,
    // since the last box may be partly filled: a side of 3 in boxes of 2 gives 2 boxes but holds
    // 1.5 boxes of pixels. For 8192 to 128 with boxes of 32 it is 128 x 32 / 8192 = 0.5.
    stbir_resize_subpixel(reduced.light.data(), reduced.width, reduced.height, 0, light.data(),
                          toWidth, toHeight, 0, STBIR_TYPE_UINT16, 1, STBIR_ALPHA_CHANNEL_NONE, 0,
                          STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, STBIR_FILTER_DEFAULT,
                          STBIR_FILTER_DEFAULT, STBIR_COLORSPACE_LINEAR, nullptr,
                          static_cast<float>(toWidth) * static_cast<float>(fx) /
                              static_cast<float>(from.width),
                          static_cast<float>(toHeight) * static_cast<float>(fy) /
                              static_cast<float>(from.height),
                          0.0f, 0.0f);
    // The light was already rounded to 16 bits by the filter and is rounded again here to a level.
    // The banded path must round at the same two points for the bytes to agree.
    for (size_t i = 0; i < whole.size(); ++i)
        whole[i] = stbir__linear_to_srgb_uchar(static_cast<float>(light[i]) / 65535.0f);
    return whole;
}

void bandsAsWhole() {
    struct Case {
        int32_t width, height, toWidth, toHeight;
        const char* why;
    };
    // Where the comments give box sizes, the boxes leave part of the shrink to the filter: 8192 to
    // 128 is 64 times, of which boxes of 32 leave 2.
    const Case cases[] = {
        {4000, 3000, 4000, 6000, "enlarged, four bands"},
        {1000, 2000, 1000, 6000, "enlarged three times: centres on whole pixels"},
        {2400, 6000, 600, 2000, "shrunk to a quarter across (boxes of 2 x 1) and a third down"},
        {3000, 3001, 2500, 2999, "shrunk a little, odd sizes"},
        {8192, 4096, 128, 64, "shrunk 64 times: boxes of 32 x 32"},
        {8192, 8192, 2048, 2048, "shrunk 4 times: boxes of 2 x 2, then bands"},
        {4001, 2999, 128, 64, "boxes that do not divide the sides"},
        {1, 20000, 1, 7001, "one column"},
        {20000, 1, 3, 40000, "one row made tall"},
        {7, 5, 3, 2, "a few pixels"},
    };
    for (const Case& c : cases) {
        GreyImage from;
        from.width = c.width;
        from.height = c.height;
        from.level.resize(static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
        // Restarted for each case, so its picture does not depend on the cases before it. Noise is
        // used because a wrong row at a band's edge would not show in a flat picture.
        uint32_t state = 2026;
        for (uint8_t& v : from.level)
            v = static_cast<uint8_t>(next(&state));
        const std::vector<uint8_t> whole = wholeCall(from, c.toWidth, c.toHeight);
        GreyImage banded;
        const bool done = resamplePixels(from, c.toWidth, c.toHeight, &banded);
        size_t differ = 0;
        for (size_t i = 0; done && i < whole.size() && i < banded.level.size(); ++i)
            differ += whole[i] != banded.level[i];
        // The sizes are compared as well, since the loop stops at the shorter of the two and would
        // miss absent rows.
        expect(done && banded.level.size() == whole.size() && differ == 0,
               size(c.width, c.height) + " to " + size(c.toWidth, c.toHeight) + " (" + c.why +
                   "): want the bytes of one whole call; have " + std::to_string(differ) +
                   " differing");
    }
}

// The boxes average linear light exactly, to the last box of a side that does
// not divide; a flat picture keeps its level through a reduction and the
// filter after it.
void boxes() {
    struct Case {
        int32_t width, height, fx, fy;
        std::vector<uint8_t> levels;
        std::vector<uint16_t> want;
        const char* why;
    };
    // Light runs from 0 to 65535. Black and white average to 32767.5, which rounds up to 32768. In
    // the 3 x 3 case the first box covers exactly the four white pixels, so reading one pixel too
    // far would lower its 65535.
    const Case cases[] = {
        {2, 1, 2, 1, {0, 255}, {32768}, "black and white: half the light, not level 128"},
        {4, 2, 2, 2, {0, 255, 0, 255, 255, 0, 255, 0}, {32768, 32768}, "a checkerboard"},
        {3, 1, 2, 1, {255, 255, 0}, {65535, 0}, "the last box holds the one pixel left"},
        {3, 3, 2, 2, {255, 255, 0, 255, 255, 0, 0, 0, 0}, {65535, 0, 0, 0}, "both sides left over"},
        {5, 1, 5, 1, {128, 128, 128, 128, 128}, {14146}, "a flat box keeps its light"},
    };
    for (const Case& c : cases) {
        GreyImage from;
        from.width = c.width;
        from.height = c.height;
        from.level = c.levels;
        LinearImage reduced;
        const bool done = boxReduced(from, c.fx, c.fy, &reduced);
        std::string have, want;
        for (uint16_t v : reduced.light)
            have.append(" ").append(std::to_string(v));
        for (uint16_t v : c.want)
            want.append(" ").append(std::to_string(v));
        expect(done && reduced.light == c.want,
               std::string(c.why) + ": want" + want + "; have" + have);
    }
    GreyImage flat160;
    flat160.width = 4000;
    flat160.height = 3000;
    flat160.level.assign(4000u * 3000u, 160);
    GreyImage small;
    // Both sides shrink 31.25 times, so boxes and filter both take part; no tolerance is given,
    // and a drift of one level in any pixel fails. done is needed because an empty result would
    // also count no others.
    const bool done = resamplePixels(flat160, 128, 96, &small);
    size_t other = 0;
    for (uint8_t v : small.level)
        other += v != 160;
    expect(done && other == 0, "4000 x 3000 of level 160 to 128 x 96: want every pixel 160; have " +
                                   std::to_string(other) + " others");
}

} // namespace

// The order of the groups is free: each builds its own pictures, and failures is all they share.
int main() {
    limits();
    refusedResizes();
    bandsAsWhole();
    boxes();
    printf("picture steps: %d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
