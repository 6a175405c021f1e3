// Character classes of the reader, defined once.
#pragma once

#include <stdint.h>

// Line reader: bytes a text line may carry through unchanged.
inline bool xbmIsPrintable(uint8_t c) { return c >= 0x21 && c <= 0x7E; }
inline bool xbmIsLineEnd(uint8_t c) { return c == 0x0A || c == 0x0D; }

// Integer parser: blank, tab, line feed, vertical tab, form feed, carriage return.
inline bool xbmIsParseSpace(uint8_t c) { return c == 0x20 || (c >= 0x09 && c <= 0x0D); }

// Define lines: the name ends at a blank or tab; the value also at a line feed.
inline bool xbmIsNameSeparator(uint8_t c) { return c == 0x20 || c == 0x09; }
inline bool xbmIsValueSeparator(uint8_t c) { return c == 0x20 || c == 0x09 || c == 0x0A; }

// DXF guard: tokens are split at blank, tab, line feed and carriage return.
inline bool xbmIsDxfSeparator(uint8_t c) { return c == 0x20 || c == 0x09 || c == 0x0A || c == 0x0D; }

// Digit value in bases up to 36, or 36 for a character that is no digit.
inline uint32_t xbmDigitValue(uint8_t c) {
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
    if (c >= 'a' && c <= 'z') return static_cast<uint32_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A' + 10);
    return 36;
}
