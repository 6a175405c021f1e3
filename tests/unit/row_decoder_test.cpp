// The row decoder: bit reversal, the values each row takes, and the hand-back
// that lets the next row start with the text this one left.
#include <gtest/gtest.h>

#include "memory_kernel.h"
#include "reader/reader.h"
#include "test_host.h"
#include "xbmfilter.h"

namespace {

// Gives xbmDecodeRow short texts through a handle on the in-memory kernel and checks the row
// bytes, the result code and where the file is left. The constructor resets the kernel before it
// stores and opens the text, so faults are set after it, and a new Decoder ends the use of the one
// before. Rows are taken in order: row decodes from the position the last call left, with a length
// worked out from the header's current width.
struct Decoder {
    int32_t handle;
    XbmHeader header{};
    explicit Decoder(const std::string& data, int32_t width, uint8_t kind = XBM_ELEMENT_8) {
        memk::reset();
        memk::putFile("d", data);
        handle = memk::hostOpen("d");
        header.width = width;
        header.height = 1;
        header.elementKind = kind;
    }
    // Prefills the row with 0xEE so that a byte the decoder leaves alone stands out.
    int32_t row(Bytes* out) {
        const uint32_t length = static_cast<uint32_t>(xbmRowLength(header.width));
        out->assign(length, 0xEE);
        return xbmDecodeRow(handle, &header, out->data(), length, header.elementKind);
    }
};

TEST(RowDecoder, ValuesIntoRowBytes) {
    const struct {
        const char* text;
        int32_t width;
        uint8_t kind;
        Bytes row;
    } cases[] = {
        {"0x01", 8, XBM_ELEMENT_8, {0x80}},
        {"0x0D", 8, XBM_ELEMENT_8, {0xB0}},
        {"0x0102", 16, XBM_ELEMENT_16, {0x40, 0x80}},
        {"0x8000", 16, XBM_ELEMENT_16, {0x00, 0x01}},
        {"0x00FF", 16, XBM_ELEMENT_16, {0xFF, 0x00}},
        {"0x1FF", 8, XBM_ELEMENT_8, {0xFF}},
        {"0x100", 8, XBM_ELEMENT_8, {0x00}},
        {"0x10001", 16, XBM_ELEMENT_16, {0x80, 0x00}},
        {"-1", 8, XBM_ELEMENT_8, {0xFF}},
        {"-1", 16, XBM_ELEMENT_16, {0xFF, 0xFF}},
        {"-2", 8, XBM_ELEMENT_8, {0x7F}},
        {"-2", 16, XBM_ELEMENT_16, {0x7F, 0xFF}},
        {"99999999999", 16, XBM_ELEMENT_16, {0xFF, 0xFF}},
        {"-99999999999", 8, XBM_ELEMENT_8, {0x00}},
        {"010", 8, XBM_ELEMENT_8, {0x10}},
        {"08", 8, XBM_ELEMENT_8, {0x00}},
        {"255", 8, XBM_ELEMENT_8, {0xFF}},
        {"0xFF, 0xFF", 12, XBM_ELEMENT_8, {0xFF, 0xFF}}, // bits past the width as given
        {"0x0102, 0x0304", 24, XBM_ELEMENT_16, {0x40, 0x80, 0x20}},
        {"0x0102", 8, XBM_ELEMENT_16, {0x40}},
        {"0x01,, 0x02", 16, XBM_ELEMENT_8, {0x80, 0x40}},
        {"word 0x01, 0x02, 0x03", 16, XBM_ELEMENT_8, {0x40, 0xC0}},
        {"0x, 0x02, 0x03", 16, XBM_ELEMENT_8, {0x40, 0xC0}},
        {"0x01 0x02, 0x03", 16, XBM_ELEMENT_8, {0x80, 0xC0}},
        {"0x01\n, 0x02\n", 16, XBM_ELEMENT_8, {0x80, 0x40}},
        {"0x01 };\n 9,\n", 16, XBM_ELEMENT_8, {0x80, 0x90}}, // "};" is not the end
        // Items just outside their usual shape still give the general rules' values.
        {"0X1f, 0x2", 16, XBM_ELEMENT_8, {0xF8, 0x40}},
        {"0x12junk 0x99, 0x34", 16, XBM_ELEMENT_8, {0x48, 0x2C}},
        {"0x00000001, 0x2", 16, XBM_ELEMENT_8, {0x80, 0x40}},
        {"0x1ff ,0xabcde,", 16, XBM_ELEMENT_8, {0xFF, 0x7B}},
        {"0x12\n,0x34", 16, XBM_ELEMENT_8, {0x48, 0x2C}},
        {"   \n  0x5 , 0x6", 16, XBM_ELEMENT_8, {0xA0, 0x60}},
        {"0xabcd,0x1", 24, XBM_ELEMENT_16, {0xB3, 0xD5, 0x80}},
        // A 16-bit value for a row of odd length: its high byte falls past the row.
        {" 0x102, };", 8, XBM_ELEMENT_16, {0x40}},
        {" 0x0102, 0x0304, 0x0506, };", 40, XBM_ELEMENT_16, {0x40, 0x80, 0x20, 0xC0, 0x60}},
        {" 0x1\n 0x2,", 16, XBM_ELEMENT_8, {0x80, 0x40}}, // one hex digit at a line's end
        {" 1x12, 0x3,", 16, XBM_ELEMENT_8, {0x80, 0xC0}},  // a decimal with text after it
        {" , 0x0102,", 16, XBM_ELEMENT_16, {0x40, 0x80}},  // an empty item before a value
        {"0x01};", 8, XBM_ELEMENT_8, {0x80}},              // no blank after the brace
        // Items in the writers' shape, then a tab, a carriage return or a
        // blank line before the rest of the line's items.
        {" 0x01, 0x02,\t0x03, 0x04,", 32, XBM_ELEMENT_8, {0x80, 0x40, 0xC0, 0x20}},
        {" 0x01, 0x02,\r 0x03,\r\n\n 0x04,", 32, XBM_ELEMENT_8, {0x80, 0x40, 0xC0, 0x20}},
        {" 0x0102, 0x0304,\t0x0506,", 48, XBM_ELEMENT_16, {0x40, 0x80, 0x20, 0xC0, 0x60, 0xA0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Decoder d(c.text, c.width, c.kind);
        Bytes row;
        ASSERT_EQ(d.row(&row), RES_OK);
        EXPECT_EQ(row, c.row);
    }
}

// In C++ (width + 7) / 8 truncates toward zero, so -14 comes to 0 bytes and fits length 0, while
// -15 comes to -1 and does not. The decoder is called directly because row would pass a matching
// length.
TEST(RowDecoder, RowLengthMustMatchTheWidth) {
    const struct {
        int32_t width;
        uint32_t length;
        int32_t res;
    } cases[] = {{16, 3, RES_BAD_BUFFER}, {9, 1, RES_BAD_BUFFER}, {9, 2, RES_OK},
                 {16, 2, RES_OK},         {-14, 0, RES_OK},       {-15, 0, RES_BAD_BUFFER}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        Decoder d("0x01, 0x02\n", c.width);
        uint8_t row[4] = {0xEE, 0xEE, 0xEE, 0xEE};
        // Drops the constructor's open from the log, so that an empty log below means the decoder
        // made no call.
        memk::clearCalls();
        EXPECT_EQ(xbmDecodeRow(d.handle, &d.header, row, c.length, XBM_ELEMENT_8), c.res);
        if (c.res != RES_OK || c.length == 0) {
            EXPECT_EQ(row[0], 0xEE) << "the buffer is untouched";
            EXPECT_TRUE(memk::calls().empty()) << "nothing is read";
        }
    }
}

TEST(RowDecoder, RowsEndingMidLineHandTheRestOn) {
    // The commas lie at 4, 10 and 16. The first row's second value ends at the one at 10, so the
    // file moves back to 11.
    Decoder d("0x01, 0x02, 0x03, 0x04 };\nnext", 16);
    Bytes row;
    ASSERT_EQ(d.row(&row), RES_OK);
    EXPECT_EQ(row, (Bytes{0x80, 0x40}));
    EXPECT_EQ(memk::position(d.handle), 11) << "on the blank before 0x03";
    ASSERT_EQ(d.row(&row), RES_OK);
    EXPECT_EQ(row, (Bytes{0xC0, 0x20}));
    EXPECT_EQ(memk::position(d.handle), 26) << "past the line end: no comma after 0x04";
}

TEST(RowDecoder, HandBackPositions) {
    std::string packed;
    for (int i = 0; i < 100; ++i)
        packed += std::to_string(i) + ",";
    const struct {
        const char* why;
        std::string text;
        int32_t width;
        // With 87 values the row ends after "86,": 20 bytes for 0 to 9 and 77 times 3 for 10 to
        // 86, which is 251.
        int32_t after; // position after the first row
    } cases[] = {
        {"last value ends its line", "1, 2\n3\n", 16, 5},
        {"a comma ends the line: back onto the line end", "1, 2,\n3\n", 16, 5},
        {"CRLF: back onto the carriage return", "1, 2,\r\n3\r\n", 16, 5},
        // 255 bytes hold 0..9 (20 bytes) and 10..87 (234), the cut is after "87,".
        {"ends at the final comma of a cut line", packed, 8 * 88, 254},
        {"ends right after a cut", packed, 8 * 87, 251},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Decoder d(c.text, c.width);
        Bytes row;
        ASSERT_EQ(d.row(&row), RES_OK);
        EXPECT_EQ(memk::position(d.handle), c.after);
        // Whatever the hand-back, the next row starts with the next value.
        d.header.width = 8;
        ASSERT_EQ(d.row(&row), RES_OK);
        // The short texts hold 1, 2 and then 3. The packed one counts from 0, so 88 values taken
        // leave 88 as the next.
        const int32_t next = c.width / 8 < 3 ? 3 : c.width / 8;
        Bytes expect(1, 0);
        for (int j = 0; j < 8; ++j)
            expect[0] |= static_cast<uint8_t>(((next >> j) & 1) << (7 - j));
        EXPECT_EQ(row, expect);
    }
}

TEST(RowDecoder, LongPackedLinesDecodeEveryValue) {
    // Hex values packed without blanks, and decimal ones: no value is lost at a cut.
    for (const bool hex : {true, false}) {
        std::string text;
        Bytes want;
        for (int i = 0; i < 700; ++i) {
            const uint8_t v = static_cast<uint8_t>(i * 37 + 11);
            char item[8];
            snprintf(item, sizeof item, hex ? "0x%02x," : "%u,", v);
            text += item;
            uint8_t r = 0;
            for (int j = 0; j < 8; ++j)
                r = static_cast<uint8_t>(r | (((v >> j) & 1) << (7 - j)));
            want.push_back(r);
        }
        SCOPED_TRACE(hex ? "hex" : "decimal");
        // Seven values to a row and 100 rows use up exactly the 700 values, which in hex make one
        // line of over 3500 characters.
        Decoder d(text + "};\n", 8 * 7);
        Bytes all, row;
        for (int r = 0; r < 100; ++r) {
            ASSERT_EQ(d.row(&row), RES_OK) << "row " << r;
            all.insert(all.end(), row.begin(), row.end());
        }
        EXPECT_EQ(all, want);
    }
}

TEST(RowDecoder, FailuresKeepWhatWasDecoded) {
    {
        Decoder d("0x01, 0x02\n", 32);
        Bytes row;
        EXPECT_EQ(d.row(&row), RES_BAD_TEXT);
        EXPECT_EQ(row, (Bytes{0x80, 0x40, 0x00, 0x00}));
    }
    {
        // A refused byte after items in the writers' shape refuses their line
        // whole: its items give the row nothing, even one they complete.
        const struct {
            const char* text;
            int32_t width;
            Bytes row;
        } refused[] = {
            {"0x01,\n 0x02, 0x03,\x01\n", 24, {0x80, 0x00, 0x00}},
            {" 0x01, 0x02, \x01\n", 16, {0x00, 0x00}},
            {" 0x0102, 0x0304, \x7f\n", 32, {0x00, 0x00, 0x00, 0x00}},
        };
        for (const auto& c : refused) {
            SCOPED_TRACE(c.text);
            Decoder d(c.text, c.width, c.width == 32 ? XBM_ELEMENT_16 : XBM_ELEMENT_8);
            Bytes row;
            EXPECT_EQ(d.row(&row), RES_BAD_TEXT);
            EXPECT_EQ(row, c.row);
        }
    }
    {
        // The last read is shorter than the one before: what that one left
        // past the new read's end is no text.
        Decoder d(" 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,\n 0x07", 64);
        Bytes row;
        EXPECT_EQ(d.row(&row), RES_BAD_TEXT);
        EXPECT_EQ(row, (Bytes{0x80, 0x40, 0xC0, 0x20, 0xA0, 0x60, 0xE0, 0x00}));
    }
    {
        Decoder d("0x01,\n0x02,\n", 16);
        memk::setFaults({0, 2, 0, 0, 0});
        Bytes row;
        EXPECT_EQ(d.row(&row), RES_READ_FAILED);
    }
    {
        // The hand-back is the third position request: two per line read, then the move.
        Decoder d("0x01, 0x02, 0x03\n", 8);
        memk::setFaults({0, 0, 3, 0, 0});
        Bytes row;
        EXPECT_EQ(d.row(&row), RES_SEEK_FAILED);
    }
}

} // namespace
