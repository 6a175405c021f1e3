// Resampling a grey picture to a new size through stb_image_resize: levels
// taken as sRGB and filtered in linear light. A large shrink first averages
// whole boxes of pixels (an exact integer reduction), so that the filter
// runs over a picture at most a few times the size asked for.
#pragma once

#include <stdint.h>

#include <vector>

#include "picture/grey_image.h"

// from resampled to width x height (each within the grey limit, checked by
// the caller). False when memory runs out or a stop was asked for.
bool resamplePixels(const GreyImage& from, int32_t width, int32_t height, GreyImage* to);

// The box a side of from pixels is first reduced by on its way to a side of
// to pixels: the largest whole number that leaves the filter at least twice
// the pixels it makes; 1 for no reduction.
int32_t reductionFactor(int32_t from, int32_t to);

// Linear light in 1/65535 of white.
struct LinearImage {
    int32_t width = 0, height = 0;
    std::vector<uint16_t> light;
};
// from averaged in linear light over boxes of fx x fy pixels, rounded to the
// nearest 1/65535; the boxes of the last column and row hold what is left
// when a side does not divide. False when a stop was asked for.
bool boxReduced(const GreyImage& from, int32_t fx, int32_t fy, LinearImage* to);
