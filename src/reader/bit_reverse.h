#pragma once

#include <stdint.h>

// XBM values hold the leftmost pixel in their least significant bit; host
// bytes hold it in their most significant bit.
inline uint8_t xbmReverseBits(uint8_t v) {
    v = static_cast<uint8_t>(((v & 0xF0u) >> 4) | ((v & 0x0Fu) << 4));
    v = static_cast<uint8_t>(((v & 0xCCu) >> 2) | ((v & 0x33u) << 2));
    v = static_cast<uint8_t>(((v & 0xAAu) >> 1) | ((v & 0x55u) << 1));
    return v;
}
