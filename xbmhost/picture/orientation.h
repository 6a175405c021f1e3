// A picture turned upright by its EXIF orientation (1-8), as browsers show
// it: the mirror or turn of each value, done with the converter's own steps.
#pragma once

#include <string>

#include "picture/grey_image.h"

// The steps that show a picture stored with orientation as it is meant to
// be seen: *rotate (0, 90, 180 or 270 clockwise) first, then *flip (0, 'h'
// or 'v'). 1, or a value outside 1-8, needs none.
void orientationSteps(int orientation, int* rotate, char* flip);

// The picture as its orientation shows it. False with *why (an interrupt,
// no memory) as the steps give it.
bool orientGrey(GreyImage* grey, int orientation, std::string* why);
