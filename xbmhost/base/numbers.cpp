#include "base/numbers.h"

bool wholeNumber(const std::string& text, int64_t low, int64_t high, int64_t* value) {
    if (text.empty()) return false;
    int64_t n = 0;
    for (const char c : text) {
        if (!isDecimalDigit(c)) return false;
        // Past high no more digits can bring it back; stopping there keeps n
        // far from overflow.
        n = n * 10 + (c - '0');
        if (n > high) return false;
    }
    if (n < low) return false;
    *value = n;
    return true;
}
