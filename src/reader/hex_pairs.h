// The digit tables of the row decoder's steps for items in the shape writers
// give them.
#pragma once

#include <stdint.h>

#include "reader/bit_reverse.h"
#include "reader/char_class.h"

// A hex digit's share of a digit pair's bit-reversed byte, as the pair's high
// and as its low digit, or 0x100 for a character that is no hex digit: the
// halves of a byte are reversed apart, so one OR of two entries gives the
// reversed byte of a pair, and bit 8 tells whether both were digits.
struct XbmHexPairTable {
    uint16_t high[256];
    uint16_t low[256];
    constexpr XbmHexPairTable() : high(), low() {
        for (int c = 0; c < 256; ++c) {
            const uint32_t d = XBM_DIGITS.value[c];
            high[c] = static_cast<uint16_t>(d < 16 ? XBM_REVERSE.reversed[d << 4] : 0x100);
            low[c] = static_cast<uint16_t>(d < 16 ? XBM_REVERSE.reversed[d] : 0x100);
        }
    }
};
inline constexpr XbmHexPairTable XBM_HEX_PAIRS{};
constexpr uint32_t XBM_NOT_A_PAIR = 0x100;

// The forms of written items: a blank, "0x", two hex digits and a comma right
// after them or after one blank, or four hex digits and a comma.
constexpr uint32_t XBM_ITEMS_8 = 0;
constexpr uint32_t XBM_ITEMS_8_SPACED = 1;
constexpr uint32_t XBM_ITEMS_16 = 2;
