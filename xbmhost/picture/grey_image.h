// A picture in grey levels, as the readers of PNG, PGM, PPM and PAM deliver
// it: 0 black to 255 white, encoded as the file's colours are (sRGB), each
// pixel already laid over the background by its transparency.
#pragma once

#include <stdint.h>

#include <vector>

// Where the picture's own pixels lie: all of it, or the middle when a resize
// that fits inside a box has added bars of one level around it.
struct PictureArea {
    int32_t left = 0, top = 0;
    int32_t width = 0, height = 0; // 0: the whole picture, no bars
};

struct GreyImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> level; // width * height, row by row from the top
    PictureArea area;
    // How the stored rows are to be turned to be shown, as the file's EXIF
    // says (see picture/orientation.h); 1 once they are as shown.
    int orientation = 1;
};
