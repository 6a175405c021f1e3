// Where a GIF's first frame lies: on its logical screen, at the frame's own
// offset. The picture is the screen, the frame laid on it and the rest
// transparent, as browsers show it; a frame that reaches past the screen
// widens it to hold the frame (as Pillow and browsers do for the first frame).
#pragma once

#include <stddef.h>
#include <stdint.h>

struct GifPlacement {
    int64_t width = 0, height = 0; // the picture: the screen, widened to hold the frame
    int64_t left = 0, top = 0;     // the frame's first pixel in it
    int64_t frameWidth = 0, frameHeight = 0;
};

GifPlacement gifPlacement(uint32_t screenWidth, uint32_t screenHeight, uint32_t left,
                          uint32_t top, uint32_t frameWidth, uint32_t frameHeight);

// The placement of the first frame of a whole GIF file, read from its bytes
// (for a decoder that gives the frame alone). False when the file holds no
// frame where its blocks say.
bool gifFileFirstPlacement(const uint8_t* file, size_t size, GifPlacement* placement);
