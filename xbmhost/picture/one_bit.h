// The rule that makes a grey picture 1-bit: a threshold (a level, or Otsu's
// choice), or one of three dithers, which spread each pixel's error so that
// areas keep their share of black as light itself measures it (in linear
// light). All in integers, so that every build writes the same bytes.
#pragma once

#include <string>

#include "picture/grey_image.h"
#include "host_session.h"

enum class Dither { None, FloydSteinberg, Atkinson, Ordered };

struct OneBitRule {
    Dither dither = Dither::None;
    int threshold = 128; // with Dither::None: levels below it are black
    bool otsu = false;   // with Dither::None: the threshold Otsu's method picks
};

// Each of these looks at interrupted() once a row and gives up with false
// when a stop was asked for ("interrupted").

// The threshold Otsu's method picks for grey: the level that best parts its
// histogram into two classes (levels below it black). Only the picture's own
// area counts, never the bars a resize added.
bool otsuThreshold(const GreyImage& grey, int* threshold);

// The 1-bit picture of grey by rule, in the module's row packing.
bool greyToBitmap(const GreyImage& grey, const OneBitRule& rule, HostBitmap* out,
                  std::string* why);
// The other way: black 0 and white 255, for steps that work on grey levels;
// false with *why for a picture beyond the grey limit.
bool bitmapToGrey(const HostBitmap& bits, GreyImage* out, std::string* why);
