/*
 * Parses the size a picture is to be given, and turns, mirrors and resizes a grey picture in
 * place. applyShape drives the steps: a turn, then a mirror, both through one pixel-moving loop,
 * and last the resize, whose sides therefore refer to the picture as turned. The resize first
 * works out an outer box and the picture's size within it, resamples only if that size differs,
 * and centres the result on bars where it does not fill the box. Steps that run long poll for a
 * stop and replace the caller's picture only once their own result is complete.
 */
#include "picture/transform.h"

#include <stdlib.h>
#include <string.h>

#include <vector>

#include "base/image_limits.h"
#include "base/numbers.h"
#include "picture/resample.h"
#include "platform/interrupts.h"

namespace {

// An empty text succeeds and leaves *value alone, which is how parseResize lets one side be left
// out. The accepted range starts at 1, so that 0 can stand for a side not given.
bool side(const std::string& text, int32_t* value) {
    if (text.empty()) return true;
    int64_t n = 0;
    if (!wholeNumber(text, 1, IMAGE_MAX_SIDE, &n)) return false;
    *value = static_cast<int32_t>(n);
    return true;
}

// a * b / c, rounded, at least 1: sides kept in proportion. Sides are at
// most 2^24, so 2 * a * b stays below 2^50.
int64_t scaled(int64_t a, int64_t b, int64_t c) {
    if (c <= 0) return 1; // no side to keep in proportion
    // Adding c before dividing by 2c rounds halves up in integers: 100 * 50 / 300 gives (10000 +
    // 300) / 600 = 17.
    const int64_t v = (2 * a * b + c) / (2 * c);
    // A very thin picture could round away: 1000x1 made 100 wide gives a height of 0 here, raised
    // to 1.
    return v > 0 ? v : 1;
}

bool stopped(std::string* why) {
    if (!interrupted()) return false;
    *why = "interrupted";
    return true;
}

// The samples of one pixel's new place, for a turn or a mirror.
bool remapped(GreyImage* grey, int32_t width, int32_t height,
              void (*source)(const GreyImage&, int32_t, int32_t, int32_t*, int32_t*),
              std::string* why) {
    const GreyImage& from = *grey;
    GreyImage to;
    to.width = width;
    to.height = height;
    to.level.resize(from.level.size());
    for (int32_t y = 0; y < height; ++y) {
        if (stopped(why)) return false;
        for (int32_t x = 0; x < width; ++x) {
            int32_t sx = 0, sy = 0;
            source(from, x, y, &sx, &sy);
            to.level[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                from.level[static_cast<size_t>(sy) * static_cast<size_t>(from.width) +
                           static_cast<size_t>(sx)];
        }
    }
    *grey = std::move(to);
    return true;
}

} // namespace

// Takes "800x600", "800x" or "x600", with a closing "!" for an exact size, which needs both sides.
// *resize is written only on success.
bool parseResize(const std::string& text, Resize* resize) {
    Resize r;
    std::string body = text;
    if (!body.empty() && body.back() == '!') {
        r.exact = true;
        body.pop_back();
    }
    const size_t x = body.find_first_of("xX");
    if (x == std::string::npos) return false;
    if (!side(body.substr(0, x), &r.width) || !side(body.substr(x + 1), &r.height)) return false;
    if (r.width == 0 && r.height == 0) return false;
    if (r.exact && (r.width == 0 || r.height == 0)) return false;
    *resize = r;
    return true;
}

bool rotateGrey(GreyImage* grey, int degrees, std::string* why) {
    if (degrees == 90) {
        // The sides swap. New pixel (0, 0) comes from the old bottom left corner, which makes the
        // turn clockwise.
        return remapped(grey, grey->height, grey->width,
                         [](const GreyImage& f, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
                             *sx = y;
                             *sy = f.height - 1 - x;
                         },
                         why);
    } else if (degrees == 180) {
        return remapped(grey, grey->width, grey->height,
                         [](const GreyImage& f, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
                             *sx = f.width - 1 - x;
                             *sy = f.height - 1 - y;
                         },
                         why);
    } else if (degrees == 270) {
        return remapped(grey, grey->height, grey->width,
                         [](const GreyImage& f, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
                             *sx = f.width - 1 - y;
                             *sy = x;
                         },
                         why);
    }
    // Any other angle, 0 included, leaves the picture as it is and counts as success.
    return true;
}

bool flipGrey(GreyImage* grey, char how, std::string* why) {
    if (how == 'h') {
        return remapped(grey, grey->width, grey->height,
                         [](const GreyImage& f, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
                             *sx = f.width - 1 - x;
                             *sy = y;
                         },
                         why);
    } else if (how == 'v') {
        return remapped(grey, grey->width, grey->height,
                         [](const GreyImage& f, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
                             *sx = x;
                             *sy = f.height - 1 - y;
                         },
                         why);
    }
    return true;
}

// At least one side of resize must be set: applyShape skips the resize when both are 0. With one
// side given, the other follows the picture's proportions and no bars arise.
ResizeBox resizeBoxFor(int64_t w, int64_t h, const Resize& resize) {
    ResizeBox b;
    b.width = resize.width;
    b.height = resize.height;
    if (b.width == 0) b.width = scaled(w, b.height, h);
    if (b.height == 0) b.height = scaled(h, b.width, w);
    // The picture inside the box: the box itself when exact, or else as large
    // as fits with the aspect ratio kept (never larger than the box).
    b.innerWidth = b.width;
    b.innerHeight = b.height;
    if (!resize.exact && resize.width > 0 && resize.height > 0) {
        // Compares w / h with the box's own ratio by cross-multiplying, so nothing is lost to
        // division. For 400x300 into 200x200, 80000 > 60000: the width fills the box and the
        // height becomes 150.
        if (w * b.height > h * b.width) {
            b.innerHeight = scaled(h, b.width, w);
        } else {
            b.innerWidth = scaled(w, b.height, h);
        }
    }
    return b;
}

bool resizeGrey(GreyImage* grey, const Resize& resize, uint8_t bars, std::string* why) {
    const int64_t w = grey->width, h = grey->height;
    const ResizeBox b = resizeBoxFor(w, h, resize);
    const int64_t boxW = b.width, boxH = b.height, innerW = b.innerWidth, innerH = b.innerHeight;
    std::string limit;
    // A side worked out from the other is not bound by parseResize's range, so the box is checked
    // here, before anything is allocated or narrowed to 32 bits.
    if (!greyImageSizeAllowed(boxW, boxH, &limit)) {
        *why = "cannot resize the picture from " + imageSizeText(w, h) + " to " +
               imageSizeText(boxW, boxH) + ": it " + limit;
        return false;
    }
    // Resampling to the same size would still filter, and blur: the picture
    // is taken as it is.
    GreyImage resampled;
    const GreyImage* inner = grey;
    if (innerW != w || innerH != h) {
        // False may mean a stop or a lack of memory, so interrupted() is asked again to choose the
        // message.
        if (!resamplePixels(*grey, static_cast<int32_t>(innerW), static_cast<int32_t>(innerH),
                            &resampled)) {
            *why = interrupted() ? "interrupted" : "not enough memory to resize the image";
            return false;
        }
        inner = &resampled;
    }
    if (innerW == boxW && innerH == boxH) {
        if (inner != grey) *grey = std::move(resampled);
        return true;
    }
    // Centred on the bars.
    const size_t stride = static_cast<size_t>(boxW), innerStride = static_cast<size_t>(innerW);
    // Built apart from grey, because inner may still point at it.
    GreyImage box;
    box.width = static_cast<int32_t>(boxW);
    box.height = static_cast<int32_t>(boxH);
    box.level.assign(stride * static_cast<size_t>(boxH), bars);
    // An odd remainder goes to the right or bottom: 5 spare columns leave 2 on the left and 3 on
    // the right.
    const size_t left = static_cast<size_t>((boxW - innerW) / 2);
    const size_t top = static_cast<size_t>((boxH - innerH) / 2);
    // Records where the picture lies among the bars, so that otsuThreshold can leave them out.
    box.area.left = static_cast<int32_t>(left);
    box.area.top = static_cast<int32_t>(top);
    box.area.width = static_cast<int32_t>(innerW);
    box.area.height = static_cast<int32_t>(innerH);
    for (size_t y = 0; y < static_cast<size_t>(innerH); ++y) {
        if (stopped(why)) return false;
        memcpy(&box.level[(y + top) * stride + left], &inner->level[y * innerStride], innerStride);
    }
    *grey = std::move(box);
    return true;
}

// A failure ends the chain, but steps already finished stay applied to grey.
bool applyShape(GreyImage* grey, const PictureSteps& steps, std::string* why) {
    if (!rotateGrey(grey, steps.rotate, why) || !flipGrey(grey, steps.flip, why)) return false;
    return (steps.resize.width == 0 && steps.resize.height == 0) ||
           resizeGrey(grey, steps.resize, steps.background, why);
}
