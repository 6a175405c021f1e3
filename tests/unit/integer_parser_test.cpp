/*
 * Checks the integer parser against a table of texts: the prefix picks the base, as in strtol with
 * base 0, values outside 32 bits saturate, and the end pointer tells how much was read.
 */
#include <gtest/gtest.h>

#include "reader/reader.h"

namespace {

TEST(IntegerParser, StrtolRulesOnThirtyTwoBits) {
    // An end offset of 0 means no number was found, even after a sign. A bare 0x counts as none,
    // while 08 is an octal 0 that stops before the 8. A number too large is still read to its last
    // digit.
    const struct {
        const char* text;
        int32_t value;
        int32_t endOffset; // where the parse ended, from the start of the text
    } cases[] = {
        {"  -0x1F,", -31, 7},
        {"010", 8, 3},
        {"08", 0, 1},
        {"- 5", 0, 0},
        {"0x", 0, 0},
        {"0xg", 0, 0},
        {"0X", 0, 0},
        {"2147483648", 2147483647, 10},
        {"-2147483648", INT32_MIN, 11},
        {"-2147483649", INT32_MIN, 11},
        {"0X7fffffff", 2147483647, 10},
        {"99999999999999999999", 2147483647, 20},
        {"-99999999999999999999", INT32_MIN, 21},
        {"4294967295", 2147483647, 10},
        {"-4294967295", INT32_MIN, 11},
        {"+12abc", 12, 3},
        {"\t\n\v\f\r 7", 7, 7},
        {"", 0, 0},
        {"abc", 0, 0},
        {"0", 0, 1},
        {"-0", 0, 2},
        {"0xFFffFFff", 2147483647, 10},
        {"-0x80000000", INT32_MIN, 11},
        {"0x1FF", 0x1FF, 5},
        {"0777", 511, 4},
        {"255,", 255, 3},
        // Just past 32 bits: what wraps to a small value must still saturate.
        {"0x100000008", 2147483647, 11},
        {"040000000010", 2147483647, 12},
        {"4294967296", 2147483647, 10},
        {"-4294967296", INT32_MIN, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const char* end = nullptr;
        EXPECT_EQ(xbmParseInteger(c.text, &end), c.value);
        EXPECT_EQ(end - c.text, c.endOffset);
        // A null end pointer is allowed and must not change the value.
        EXPECT_EQ(xbmParseInteger(c.text, nullptr), c.value);
    }
}

} // namespace
