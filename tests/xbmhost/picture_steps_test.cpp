// The picture steps at their edges, on both builds: the size limits at their
// boundaries, sizes a step would compute beyond them refused with both sizes
// named, and resampling in bands giving the bytes of one whole call of the
// library.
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

// Counted by expect and turned into the exit status by main; this program runs without a test
// framework.
int failures = 0;

// Prints the checks that pass as well and never stops the run, so one run shows every failure.
void expect(bool ok, const std::string& what) {
    printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
    if (!ok) ++failures;
}

// Takes 64 bits because the sizes named in refusals can be beyond 32, such as 512 x 4294967808.
std::string size(int64_t w, int64_t h) {
    return std::to_string(w) + " x " + std::to_string(h);
}

void limits() {
    struct Case {
        int64_t width, height;
        bool taken, grey;
        const char* why;
    };
    // The pairs sit on either side of each limit: 46340 squared is 2147395600, just under 2^31 =
    // 2147483648, and 46341 squared is 2147488281, just over. For grey, 16384 x 16384 is 2^28
    // exactly, and one more row is too many.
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
    // Only the message is wanted here. Both sides are well under 16777216, so it is the pixel
    // count that refuses, yet the text has to name both limits.
    imageSizeAllowed(46341, 46341, &why);
    expect(why == "is too large (46341 x 46341; at most 16777216 pixels a side and 2^31 pixels in "
                  "all are taken)",
           "the message states the limit that was checked: " + why);
}

GreyImage flat(int32_t width, int32_t height) {
    GreyImage grey;
    grey.width = width;
    grey.height = height;
    // Each side is widened before the multiplication, so the product is not worked out in 32 bits.
    grey.level.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 100);
    return grey;
}

// A resize that names one side has the other computed from the picture's shape, so a small picture
// and a short option can ask for an enormous result. The refusal must come before the picture is
// touched.
void refusedResizes() {
    struct Case {
        int32_t width, height;
        const char* resize;
        const char* to;
        const char* why;
    };
    // In the first row the height becomes 8388609 * 512 = 4294967808, which is 2^32 + 512: cut to
    // 32 bits it would be 512 and pass as a small picture. In the second the width is 2 * 16777216
    // = 33554432, twice the longest side. The third is 2^28 + 16384 pixels, and in the last
    // 16777216 / 3 gives 5592405.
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
        const bool parsed = parseResize(c.resize, &resize);
        // resizeGrey runs only when the text was parsed, so a resize that was never filled in is
        // not used.
        const bool resized = parsed && resizeGrey(&grey, resize, 255, &why);
        const std::string from = size(c.width, c.height);
        expect(parsed && !resized && why.find(from + " to " + c.to) != std::string::npos &&
                   grey.width == c.width && grey.level.size() == static_cast<size_t>(c.width) *
                                                                    static_cast<size_t>(c.height),
               from + " --resize " + c.resize + " (" + c.why + "): want refused from " + from +
                   " to " + c.to + ", the picture kept; have " + (resized ? "resized" : why));
    }
    // 16385 x 16385 is 268468225 pixels, a little over the 2^28 a grey picture may have but far
    // below the limit for 1-bit ones.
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

uint32_t next(uint32_t* state) {
    *state = *state * 1664525u + 1013904223u;
    // The top byte is taken because the low bits of such a generator repeat after a few steps. The
    // state wraps at 32 bits, which unsigned arithmetic defines.
    return *state >> 24;
}

// The reference is a single call of the library over the whole picture. The bands must match it
// byte for byte, with no tolerance, or a seam could show where two bands meet.
void bandsAsWhole() {
    struct Case {
        int32_t width, height, toWidth, toHeight;
        const char* why;
    };
    const Case cases[] = {
        {4000, 3000, 4000, 6000, "enlarged, four bands"},
        {1000, 2000, 1000, 6000, "enlarged three times: centres on whole pixels"},
        {2400, 6000, 600, 2000, "shrunk to a third"},
        {3000, 3001, 2500, 2999, "shrunk a little, odd sizes"},
        {8192, 4096, 128, 64, "shrunk 64 times"},
        {1, 20000, 1, 7001, "one column"},
        {20000, 1, 3, 40000, "one row made tall"},
        {7, 5, 3, 2, "a few pixels"},
    };
    for (const Case& c : cases) {
        GreyImage from;
        from.width = c.width;
        from.height = c.height;
        from.level.resize(static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
        // The same seed for every case, so a failing case has the same pixels on the next run.
        uint32_t state = 2026;
        for (uint8_t& v : from.level)
            v = static_cast<uint8_t>(next(&state));
        std::vector<uint8_t> whole(static_cast<size_t>(c.toWidth) * static_cast<size_t>(c.toHeight));
        // A stride of 0 tells the library that the rows follow one another without padding, as
        // they do in both buffers. The picture has one channel and no alpha.
        stbir_resize_uint8_srgb(from.level.data(), c.width, c.height, 0, whole.data(), c.toWidth,
                                c.toHeight, 0, 1, STBIR_ALPHA_CHANNEL_NONE, 0);
        GreyImage banded;
        const bool done = resamplePixels(from, c.toWidth, c.toHeight, &banded);
        size_t differ = 0;
        // Without a result there is nothing to compare, so done ends the loop at once and the
        // check below fails on it.
        for (size_t i = 0; done && i < whole.size(); ++i)
            differ += whole[i] != banded.level[i];
        expect(done && banded.level.size() == whole.size() && differ == 0,
               size(c.width, c.height) + " to " + size(c.toWidth, c.toHeight) + " (" + c.why +
                   "): want the bytes of one whole call; have " + std::to_string(differ) +
                   " differing");
    }
}

} // namespace

int main() {
    limits();
    refusedResizes();
    bandsAsWhole();
    printf("picture steps: %d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
