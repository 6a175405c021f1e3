// A picture in grey levels, as the readers of PNG, PGM, PPM and PAM deliver
// it: 0 black to 255 white, encoded as the file's colours are (sRGB), each
// pixel already laid over white by its transparency.
#pragma once

#include <stdint.h>

#include <vector>

struct GreyImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> level; // width * height, row by row from the top
};
