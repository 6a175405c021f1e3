// The rule that makes a grey picture 1-bit: a threshold (a level, or Otsu's
// choice), or one of three dithers, which spread each pixel's error so that
// areas keep their share of black as light itself measures it (in linear
// light). All in integers, so that every build writes the same bytes.
#pragma once

#include "picture/grey_image.h"
#include "host_session.h"

enum class Dither { None, FloydSteinberg, Atkinson, Ordered };

struct OneBitRule {
    Dither dither = Dither::None;
    int threshold = 128; // with Dither::None: levels below it are black
    bool otsu = false;   // with Dither::None: the threshold Otsu's method picks
};

// The threshold Otsu's method picks for grey: the level that best parts its
// histogram into two classes (levels below it black).
int otsuThreshold(const GreyImage& grey);

// The 1-bit picture of grey by rule, in the module's row packing.
void greyToBitmap(const GreyImage& grey, const OneBitRule& rule, HostBitmap* out);
// The other way: black 0 and white 255, for steps that work on grey levels.
void bitmapToGrey(const HostBitmap& bits, GreyImage* out);

// The linear light (0 to 65535) of an encoded grey level.
uint16_t linearLight(uint8_t level);
