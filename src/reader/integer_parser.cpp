/*
 * Reads one integer literal in a single forward pass: space, sign and base prefix are taken first,
 * then digits gather in an unsigned magnitude, and sign and limits are applied last. The text must
 * end in a NUL, which stops each loop.
 */
#include "reader/char_class.h"
#include "reader/reader.h"

int32_t xbmParseInteger(const char* text, const char** end) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    while (xbmIsParseSpace(*p))
        ++p;

    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }

    uint32_t base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        // "0x" counts only when a hex digit follows; otherwise there is no number at all.
        if (xbmDigitValue(p[2]) >= 16) {
            if (end != nullptr) *end = text;
            return 0;
        }
        base = 16;
        p += 2;
    } else if (p[0] == '0') {
        // The zero is not skipped, so it counts as a digit: "0" alone is a number, and "08" gives
        // 0 with the end at the 8.
        base = 8;
    }

    // Digits past 32 bits are still taken; the value then saturates.
    uint32_t magnitude = 0;
    bool overflow = false;
    const uint8_t* first = p;
    if (base == 16) {
        for (uint32_t d; (d = xbmDigitValue(*p)) < 16; ++p) {
            overflow |= (magnitude >> 28) != 0;
            magnitude = (magnitude << 4) | d;
        }
    } else if (base == 8) {
        for (uint32_t d; (d = xbmDigitValue(*p)) < 8; ++p) {
            overflow |= (magnitude >> 29) != 0;
            magnitude = (magnitude << 3) | d;
        }
    } else {
        for (uint32_t d; (d = xbmDigitValue(*p)) < 10; ++p) {
            // 429496729 * 10 + 5 is 4294967295, the largest 32-bit value, so a 6 there would wrap.
            overflow |= magnitude > 429496729u || (magnitude == 429496729u && d > 5);
            magnitude = magnitude * 10u + d;
        }
    }
    const bool anyDigit = p != first;

    if (!anyDigit) {
        if (end != nullptr) *end = text;
        return 0;
    }
    if (end != nullptr) *end = reinterpret_cast<const char*>(p);

    if (negative) {
        if (overflow || magnitude > 2147483648u) return INT32_MIN;
        return static_cast<int32_t>(0u - magnitude);
    }
    // Hex is limited too: 0xFFFFFFFF gives INT32_MAX, not -1.
    if (overflow || magnitude > 2147483647u) return INT32_MAX;
    return static_cast<int32_t>(magnitude);
}
