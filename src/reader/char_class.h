// Character classes of the reader, defined once, with tables for the loops
// that look at every byte.
#pragma once

#include <stdint.h>

// Line reader: bytes a text line may carry through unchanged.
inline bool xbmIsPrintable(uint8_t c) {
    return c >= 0x21 && c <= 0x7E;
}
inline bool xbmIsLineEnd(uint8_t c) {
    return c == 0x0A || c == 0x0D;
}

// Integer parser: blank, tab, line feed, vertical tab, form feed, carriage return.
inline bool xbmIsParseSpace(uint8_t c) {
    return c == 0x20 || (c >= 0x09 && c <= 0x0D);
}

// Define lines: the name ends at a blank or tab; the value also at a line feed.
inline bool xbmIsNameSeparator(uint8_t c) {
    return c == 0x20 || c == 0x09;
}
inline bool xbmIsValueSeparator(uint8_t c) {
    return c == 0x20 || c == 0x09 || c == 0x0A;
}

// DXF guard: tokens are split at blank, tab, line feed and carriage return.
inline bool xbmIsDxfSeparator(uint8_t c) {
    return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D;
}

// Every byte that is not a blank or printable: line ends, tab and refused bytes.
// Inside a line's text only these need a second look.
struct XbmSpecialTable {
    bool special[256];
    constexpr XbmSpecialTable() : special() {
        for (int c = 0; c < 256; ++c)
            special[c] = c < 0x20 || c > 0x7E;
    }
};
inline constexpr XbmSpecialTable XBM_SPECIAL{};

// Digit value in bases up to 36, or 36 for a character that is no digit.
struct XbmDigitTable {
    uint8_t value[256];
    constexpr XbmDigitTable() : value() {
        for (int c = 0; c < 256; ++c) {
            value[c] = 36;
            if (c >= '0' && c <= '9') value[c] = static_cast<uint8_t>(c - '0');
            if (c >= 'a' && c <= 'z') value[c] = static_cast<uint8_t>(c - 'a' + 10);
            if (c >= 'A' && c <= 'Z') value[c] = static_cast<uint8_t>(c - 'A' + 10);
        }
    }
};
inline constexpr XbmDigitTable XBM_DIGITS{};

inline uint32_t xbmDigitValue(uint8_t c) {
    return XBM_DIGITS.value[c];
}
