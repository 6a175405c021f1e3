#pragma once

#include <stdint.h>

// XBM values hold the leftmost pixel in their least significant bit; host
// bytes hold it in their most significant bit.
struct XbmReverseTable {
    uint8_t reversed[256];
    constexpr XbmReverseTable() : reversed() {
        for (int v = 0; v < 256; ++v) {
            int r = 0;
            for (int j = 0; j < 8; ++j)
                r |= ((v >> j) & 1) << (7 - j);
            reversed[v] = static_cast<uint8_t>(r);
        }
    }
};
inline constexpr XbmReverseTable XBM_REVERSE{};

inline uint8_t xbmReverseBits(uint8_t v) {
    return XBM_REVERSE.reversed[v];
}
