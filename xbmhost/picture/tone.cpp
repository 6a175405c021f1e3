// The power is computed here from additions, multiplications and divisions
// alone, never the C library's pow(), exp() or log(), whose last digits
// differ between systems; this file is compiled with SSE2 floating point on
// every build (see xbmhost/CMakeLists.txt), so that both builds make the same
// table.
#include "picture/tone.h"

#include "base/numbers.h"
#include "platform/interrupts.h"

namespace {

constexpr double LN2 = 0.6931471805599453;

// ln(x) for x > 0: x = m * 2^k with m in [0.7, 1.4], then
// ln(m) = 2 atanh(s) with s = (m - 1) / (m + 1), |s| < 0.18.
double logarithm(double x) {
    int k = 0;
    while (x > 1.4) {
        x /= 2;
        ++k;
    }
    while (x < 0.7) {
        x *= 2;
        --k;
    }
    const double s = (x - 1) / (x + 1), s2 = s * s;
    double term = s, sum = 0;
    for (int n = 1; n < 40; n += 2) {
        sum += term / n;
        term *= s2;
    }
    return 2 * sum + k * LN2;
}

// e^y for y <= 0: y = r + k ln 2 with |r| <= ln 2 / 2, e^r by its series.
double exponential(double y) {
    int k = 0;
    while (y < -LN2 / 2) {
        y += LN2;
        ++k;
        if (k > 1100) return 0;
    }
    double term = 1, sum = 1;
    for (int n = 1; n < 24; ++n) {
        term *= y / n;
        sum += term;
    }
    for (int i = 0; i < k; ++i)
        sum /= 2;
    return sum;
}

} // namespace

bool parseGamma(const std::string& text, int* hundredths) {
    // Whole part and two decimals, read as one number of hundredths; at
    // most four digits before the point keep it far from overflow.
    long value = 0;
    size_t i = 0, digits = 0;
    while (i < text.size() && isDecimalDigit(text[i]) && digits < 4) {
        value = value * 10 + (text[i++] - '0');
        ++digits;
    }
    int decimals = 0;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDecimalDigit(text[i]) && decimals < 2) {
            value = value * 10 + (text[i++] - '0');
            ++decimals;
        }
    }
    if (i != text.size() || (digits == 0 && decimals == 0)) return false;
    for (; decimals < 2; ++decimals)
        value *= 10;
    if (value < GAMMA_LOWEST || value > GAMMA_HIGHEST) return false;
    *hundredths = static_cast<int>(value);
    return true;
}

void gammaTable(int hundredths, uint8_t* table) {
    const double exponent = 100.0 / hundredths;
    table[0] = 0;
    for (int level = 1; level < 256; ++level) {
        const double v = 255 * exponential(exponent * logarithm(level / 255.0)) + 0.5;
        table[level] = static_cast<uint8_t>(v >= 255 ? 255 : static_cast<int>(v));
    }
}

bool toneGrey(GreyImage* grey, int hundredths, std::string* why) {
    if (hundredths == 100) return true;
    uint8_t table[256];
    gammaTable(hundredths, table);
    const size_t w = static_cast<size_t>(grey->width);
    for (int32_t y = 0; y < grey->height; ++y) {
        if (interrupted()) {
            *why = "interrupted";
            return false;
        }
        uint8_t* row = &grey->level[static_cast<size_t>(y) * w];
        for (size_t x = 0; x < w; ++x)
            row[x] = table[row[x]];
    }
    return true;
}
