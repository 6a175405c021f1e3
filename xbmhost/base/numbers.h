// The one reader of the numbers a user gives (options, COLUMNS): decimal
// digits alone, no blank, no sign, no leading "0x"; the range checked, and
// no overflow on the way however many digits come.
#pragma once

#include <stdint.h>

#include <string>

// '0' to '9'.
inline bool isDecimalDigit(char c) {
    return c >= '0' && c <= '9';
}

// True with *value when text is a whole number from low to high.
bool wholeNumber(const std::string& text, int64_t low, int64_t high, int64_t* value);
