#include "picture/transform.h"

#include <stdlib.h>

#include <vector>

#include "base/image_limits.h"

namespace {

bool side(const std::string& text, int32_t* value) {
    if (text.empty()) return true;
    char* end = nullptr;
    const long n = strtol(text.c_str(), &end, 10);
    if (*end != '\0' || n < 1 || n > IMAGE_MAX_SIDE) return false;
    *value = static_cast<int32_t>(n);
    return true;
}

// a * b / c, rounded, at least 1: sides kept in proportion.
int32_t scaled(int64_t a, int64_t b, int64_t c) {
    const int64_t v = (2 * a * b + c) / (2 * c);
    return static_cast<int32_t>(v > 0 ? v : 1);
}

// The samples of one pixel's new place, for a turn or a mirror.
GreyImage remapped(const GreyImage& from, int32_t width, int32_t height,
                   void (*source)(const GreyImage&, int32_t, int32_t, int32_t*, int32_t*)) {
    GreyImage to;
    to.width = width;
    to.height = height;
    to.level.resize(from.level.size());
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            int32_t sx = 0, sy = 0;
            source(from, x, y, &sx, &sy);
            to.level[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                from.level[static_cast<size_t>(sy) * static_cast<size_t>(from.width) +
                           static_cast<size_t>(sx)];
        }
    }
    return to;
}

} // namespace

bool resamplePixels(const GreyImage& from, int32_t width, int32_t height, GreyImage* to);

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

void rotateGrey(GreyImage* grey, int degrees) {
    if (degrees == 90) {
        *grey = remapped(*grey, grey->height, grey->width,
                         [](const GreyImage& f, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
                             *sx = y;
                             *sy = f.height - 1 - x;
                         });
    } else if (degrees == 180) {
        *grey = remapped(*grey, grey->width, grey->height,
                         [](const GreyImage& f, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
                             *sx = f.width - 1 - x;
                             *sy = f.height - 1 - y;
                         });
    } else if (degrees == 270) {
        *grey = remapped(*grey, grey->height, grey->width,
                         [](const GreyImage& f, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
                             *sx = f.width - 1 - y;
                             *sy = x;
                         });
    }
}

void flipGrey(GreyImage* grey, char how) {
    if (how == 'h') {
        *grey = remapped(*grey, grey->width, grey->height,
                         [](const GreyImage& f, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
                             *sx = f.width - 1 - x;
                             *sy = y;
                         });
    } else if (how == 'v') {
        *grey = remapped(*grey, grey->width, grey->height,
                         [](const GreyImage& f, int32_t x, int32_t y, int32_t* sx, int32_t* sy) {
                             *sx = x;
                             *sy = f.height - 1 - y;
                         });
    }
}

bool resizeGrey(GreyImage* grey, const Resize& resize, std::string* why) {
    const int64_t w = grey->width, h = grey->height;
    int32_t boxW = resize.width, boxH = resize.height;
    if (boxW == 0) boxW = scaled(w, boxH, h);
    if (boxH == 0) boxH = scaled(h, boxW, w);
    // The picture inside the box: the box itself when exact, or else as large
    // as fits with the aspect ratio kept.
    int32_t innerW = boxW, innerH = boxH;
    if (!resize.exact && resize.width > 0 && resize.height > 0) {
        if (w * boxH > h * boxW) {
            innerH = scaled(h, boxW, w);
        } else {
            innerW = scaled(w, boxH, h);
        }
    }
    if (!greyImageSizeAllowed(boxW, boxH, why)) {
        *why = "the resized image " + *why;
        return false;
    }
    GreyImage inner;
    if (!resamplePixels(*grey, innerW, innerH, &inner)) {
        *why = "not enough memory to resize the image";
        return false;
    }
    if (innerW == boxW && innerH == boxH) {
        *grey = std::move(inner);
        return true;
    }
    // Centred on white.
    GreyImage box;
    box.width = boxW;
    box.height = boxH;
    box.level.assign(static_cast<size_t>(boxW) * static_cast<size_t>(boxH), 255);
    const int32_t left = (boxW - innerW) / 2, top = (boxH - innerH) / 2;
    for (int32_t y = 0; y < innerH; ++y) {
        for (int32_t x = 0; x < innerW; ++x) {
            box.level[static_cast<size_t>(y + top) * static_cast<size_t>(boxW) +
                      static_cast<size_t>(x + left)] =
                inner.level[static_cast<size_t>(y) * static_cast<size_t>(innerW) +
                            static_cast<size_t>(x)];
        }
    }
    *grey = std::move(box);
    return true;
}

bool applySteps(GreyImage* grey, const PictureSteps& steps, std::string* why) {
    rotateGrey(grey, steps.rotate);
    flipGrey(grey, steps.flip);
    if (steps.resize.width > 0 || steps.resize.height > 0) return resizeGrey(grey, steps.resize, why);
    return true;
}
