// Resampling a grey picture to a new size through stb_image_resize: levels
// taken as sRGB and filtered in linear light.
#pragma once

#include <stdint.h>

#include "picture/grey_image.h"

// from resampled to width x height (each within the grey limit, checked by
// the caller). False when memory runs out or a stop was asked for.
bool resamplePixels(const GreyImage& from, int32_t width, int32_t height, GreyImage* to);
