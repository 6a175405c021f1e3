#include "reader/char_class.h"
#include "reader/reader.h"

int32_t xbmParseInteger(const char* text, const char** end) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(text);
    while (xbmIsParseSpace(*p)) ++p;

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
        base = 8;
    }

    uint32_t magnitude = 0;
    bool overflow = false;
    bool anyDigit = false;
    for (;; ++p) {
        const uint32_t digit = xbmDigitValue(*p);
        if (digit >= base) break;
        anyDigit = true;
        // Division form: magnitude * base + digit must stay within 32 bits.
        if (magnitude > (UINT32_MAX - digit) / base) overflow = true;
        if (!overflow) magnitude = magnitude * base + digit;
    }

    if (!anyDigit) {
        if (end != nullptr) *end = text;
        return 0;
    }
    if (end != nullptr) *end = reinterpret_cast<const char*>(p);

    if (negative) {
        if (overflow || magnitude > 2147483648u) return INT32_MIN;
        return static_cast<int32_t>(0u - magnitude);
    }
    if (overflow || magnitude > 2147483647u) return INT32_MAX;
    return static_cast<int32_t>(magnitude);
}
