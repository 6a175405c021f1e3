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

constexpr uint32_t XBM_NOT_A_QUAD = 0x10000;

// A hex digit's share of a 16-bit value's two reversed bytes, low byte first,
// for each of the value's four digits (the first the most significant), or
// XBM_NOT_A_QUAD for a character that is no hex digit: one OR of four entries
// gives both bytes of the row as a little-endian word, and bit 16 tells
// whether all four were digits. Entry k * 256 + c is digit k's share for c;
// one flat array, so that one base register reaches all four.
struct XbmHexQuadTable {
    uint32_t digit[4 * 256];
    constexpr XbmHexQuadTable() : digit() {
        // The low byte is the value's second pair, the high byte its first.
        constexpr int SHIFT[4] = {8, 8, 0, 0};
        for (int k = 0; k < 4; ++k) {
            const uint16_t* half = k % 2 == 0 ? XBM_HEX_PAIRS.high : XBM_HEX_PAIRS.low;
            for (int c = 0; c < 256; ++c) {
                const uint32_t share = half[c];
                digit[k * 256 + c] =
                    (share & XBM_NOT_A_PAIR) != 0 ? XBM_NOT_A_QUAD : share << SHIFT[k];
            }
        }
    }
};
inline constexpr XbmHexQuadTable XBM_HEX_QUADS{};

// The forms of written items: a blank, "0x", two hex digits and a comma right
// after them or after one blank, or four hex digits and a comma.
constexpr uint32_t XBM_ITEMS_8 = 0;
constexpr uint32_t XBM_ITEMS_8_SPACED = 1;
constexpr uint32_t XBM_ITEMS_16 = 2;
