// The tone of a grey picture before it is made 1-bit: a gamma G applied to
// the levels as they are encoded, level' = 255 * (level / 255) ^ (1 / G).
// G above 1 lightens the mid-greys, below 1 darkens them; black and white
// stay. G is kept in hundredths (0.1 to 10: 10 to 1000), so that every build
// reads the same number from the same text.
#pragma once

#include <stdint.h>

#include <string>

#include "picture/grey_image.h"

constexpr int GAMMA_LOWEST = 10;    // 0.1
constexpr int GAMMA_HIGHEST = 1000; // 10

// "1.8", "0.5", "2": at most two decimals, from 0.1 to 10.
bool parseGamma(const std::string& text, int* hundredths);

// The level each level becomes: table[256].
void gammaTable(int hundredths, uint8_t* table);

// Applies the gamma to every level, bars included; looks at interrupted()
// once a row and gives up with false and *why "interrupted".
bool toneGrey(GreyImage* grey, int hundredths, std::string* why);
