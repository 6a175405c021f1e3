// What happens to a grey picture before it is made 1-bit: a turn or a mirror,
// then a new size, then its tone. Resampling is in linear light (Debian's stb_image_resize,
// compiled into both builds with the same floating point, so that both write
// the same bytes).
#pragma once

#include <stdint.h>

#include <string>

#include "picture/grey_image.h"

struct Resize {
    int32_t width = 0;  // 0: follows from the height and the aspect ratio
    int32_t height = 0; // 0: follows from the width and the aspect ratio
    bool exact = false; // "WxH!": both sides as given, the aspect ratio let go
};

struct PictureSteps {
    int rotate = 0;           // 0, 90, 180 or 270 degrees clockwise
    char flip = 0;            // 0, 'h' (left for right) or 'v' (upside down)
    Resize resize;            // no side given: the size stays
    uint8_t background = 255; // the level of transparent pixels and of the bars
    int gamma = 100;          // in hundredths; 100: the levels stay (see picture/tone.h)
    bool any() const { return rotate != 0 || flip != 0 || resize.width > 0 || resize.height > 0; }
};

// "WxH" (fit inside, keeping the aspect ratio, centred on bars of the
// background),
// "WxH!" (exactly), "Wx" or "xH" (one side, the other kept in proportion).
bool parseResize(const std::string& text, Resize* resize);

// The box a resize of a width x height picture makes, and the picture's part
// of it (the rest are bars); sides of up to 2^24 give no overflow.
struct ResizeBox {
    int64_t width, height;
    int64_t innerWidth, innerHeight;
};
ResizeBox resizeBoxFor(int64_t width, int64_t height, const Resize& resize);

// Each step looks at interrupted() once a row (or a band of rows) and gives up
// with false and *why "interrupted" when a stop was asked for.
bool rotateGrey(GreyImage* grey, int degrees, std::string* why);
bool flipGrey(GreyImage* grey, char how, std::string* why);
// Bars, when the picture fits inside the box with room to spare, take the
// level bars and are marked in grey->area. A picture already of the size it
// would be resampled to is copied as it is. False with *why (both sizes
// named) when the new size is beyond the limits, or when memory runs out.
bool resizeGrey(GreyImage* grey, const Resize& resize, uint8_t bars, std::string* why);

// The steps that shape the picture, in their order: turn, mirror, new size
// (the tone follows, see picture/tone.h).
bool applyShape(GreyImage* grey, const PictureSteps& steps, std::string* why);
