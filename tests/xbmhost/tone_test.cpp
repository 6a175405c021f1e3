// The tone's gamma on both builds: the values --gamma reads and refuses, and
// for every G it takes a table that keeps black and white, keeps the order of
// the greys, lightens as G grows, and agrees with the formula to the rounding
// (the formula through the C library's pow, which may differ from the table
// only where a value lies within a hair of a half).
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include <string>

#include "picture/tone.h"

namespace {

int failures = 0;

// Only failures are printed: the tables hold a quarter of a million values.
void expect(bool ok, const std::string& what) {
    if (ok) return;
    printf("FAIL %s\n", what.c_str());
    ++failures;
}

void parsing() {
    static const struct {
        const char* text;
        int want; // 0: refused
        const char* why;
    } cases[] = {
        {"1", 100, "a whole number"},          {"2.2", 220, "one decimal"},
        {"0.45", 45, "two decimals"},          {".5", 50, "no whole part"},
        {"5.", 500, "a point and no decimals"}, {"0.1", 10, "the lowest"},
        {"10", 1000, "the highest"},           {"10.00", 1000, "the highest, in full"},
        {"0.09", 0, "below the lowest"},       {"10.01", 0, "above the highest"},
        {"1.234", 0, "three decimals"},        {"", 0, "nothing"},
        {".", 0, "a point alone"},             {"-1", 0, "a sign"},
        {"+1", 0, "a plus sign"},              {"1e1", 0, "an exponent"},
        {"1,5", 0, "a comma"},                 {" 1", 0, "a blank"},
        {"00001", 0, "five digits before the point"},
    };
    for (const auto& c : cases) {
        int got = 0;
        const bool taken = parseGamma(c.text, &got);
        expect(taken == (c.want != 0) && (!taken || got == c.want),
               std::string("--gamma '") + c.text + "' (" + c.why + "): want " +
                   (c.want != 0 ? std::to_string(c.want) + " hundredths" : "refused") +
                   "; have " + (taken ? std::to_string(got) : "refused"));
    }
}

void tables() {
    uint8_t before[256] = {};
    int nearHalf = 0, checked = 0;
    for (int g = GAMMA_LOWEST; g <= GAMMA_HIGHEST; ++g) {
        uint8_t table[256];
        gammaTable(g, table);
        const std::string name = "--gamma " + std::to_string(g / 100) + "." +
                                 std::to_string(g % 100 / 10) + std::to_string(g % 10);
        expect(table[0] == 0 && table[255] == 255, name + ": black and white stay");
        for (int level = 1; level < 256; ++level) {
            expect(table[level] >= table[level - 1],
                   name + ": level " + std::to_string(level) + " keeps its order");
            expect(g == GAMMA_LOWEST || table[level] >= before[level],
                   name + ": level " + std::to_string(level) + " no darker than with a lower G");
            const double exact = 255 * pow(level / 255.0, 100.0 / g);
            const double fraction = exact - floor(exact);
            if (fabs(fraction - 0.5) < 1e-9) {
                ++nearHalf;
                continue;
            }
            ++checked;
            expect(table[level] == static_cast<int>(floor(exact + 0.5)),
                   name + ": level " + std::to_string(level) + " becomes " +
                       std::to_string(table[level]) + ", the formula says " +
                       std::to_string(exact));
        }
        for (int level = 0; level < 256; ++level)
            before[level] = table[level];
    }
    printf("the formula checked on %d values (%d within a hair of a half left out)\n", checked,
           nearHalf);
    expect(checked > 250000, "the formula checked on most values");
    uint8_t same[256];
    gammaTable(100, same);
    bool identity = true;
    for (int level = 0; level < 256; ++level)
        identity = identity && same[level] == level;
    expect(identity, "--gamma 1 leaves every level as it is");
}

} // namespace

int main() {
    parsing();
    tables();
    printf("tone: %d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
