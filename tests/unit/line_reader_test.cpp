// The line reader: normalisation, bounds, refused bytes and the position it leaves.
#include <gtest/gtest.h>

#include "memory_kernel.h"
#include "reader/reader.h"

namespace {

struct LineCase {
    const char* why;
    std::string file;
    int32_t res;
    std::string text; // expected text on RES_OK
    // Counts the line end that closed the text. Where the data stops without one, it is counted
    // all the same: "abc" alone ends at 4, one past its three bytes.
    int32_t position; // expected position after RES_OK
};

std::string repeat(char c, size_t n) {
    return std::string(n, c);
}

class LineReader : public ::testing::Test {
  protected:
    void SetUp() override { memk::reset(); }
    int32_t open(const std::string& bytes) {
        memk::putFile("f", bytes);
        return memk::hostOpen("f");
    }
};

// One read takes at most 255 bytes, and the line end or a comma must lie among them. 254
// characters and a line end just fit; with 255 characters the line end falls outside, and without
// a comma to cut at the line is refused.
TEST_F(LineReader, FirstLineOfEachCase) {
    std::string longLine = repeat('a', 300);
    // Both commas lie within the first 255 bytes; the cut comes after the later one, at index 199,
    // so 200 characters are returned.
    longLine[99] = ',';
    longLine[199] = ',';
    const std::string comma255 = repeat('b', 254) + ",";
    const LineCase cases[] = {
        {"plain line", "abc\nmore", RES_OK, "abc", 4},
        {"blank lines fold into the next line", "\n\n  abc\n", RES_OK, "    abc", 8},
        {"tab becomes a blank, CR ends the line", "a\tb\r\n", RES_OK, "a b", 4},
        {"data ends inside the line", "abc", RES_OK, "abc", 4},
        {"only blanks", "   ", RES_OK, "   ", 4},
        {"nothing to read", "", RES_BAD_TEXT, "", 0},
        {"254 characters before the line end", repeat(' ', 253) + "x\n", RES_OK,
         repeat(' ', 253) + "x", 255},
        {"255 characters before the line end", repeat(' ', 254) + "x\n", RES_BAD_TEXT, "", 0},
        {"255 bytes of blank run", repeat(' ', 100) + repeat('\n', 100) + repeat('\t', 55) + "x",
         RES_BAD_TEXT, "", 0},
        {"long comment without comma", "/*" + repeat('c', 298) + "\n", RES_BAD_TEXT, "", 0},
        {"cut after the last comma, resume right after it", longLine + "\n", RES_OK,
         longLine.substr(0, 200), 200},
        {"255 bytes ending in a comma", comma255 + "zz\n", RES_OK, comma255, 255},
        {"DEL before the line end", "ab\x7f\n", RES_BAD_TEXT, "", 0},
        {"non-ASCII before the line end", "ab\xe9\n", RES_BAD_TEXT, "", 0},
        {"NUL in the blank run", std::string("  \0x\n", 5), RES_BAD_TEXT, "", 0},
        {"vertical tab", "a\vb\n", RES_BAD_TEXT, "", 0},
        {"form feed", "\fab\n", RES_BAD_TEXT, "", 0},
        {"refused byte after the line end is not examined", "ab\n\x7f", RES_OK, "ab", 3},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(c.why);
        memk::reset();
        const int32_t h = open(c.file);
        char buffer[256];
        // A start of -1 matches no expected position, so a count left unwritten would be noticed.
        int32_t consumed = -1;
        const int32_t res = xbmReadLine(h, buffer, 256, &consumed);
        ASSERT_EQ(res, c.res);
        if (res == RES_OK) {
            EXPECT_EQ(std::string(buffer), c.text);
            EXPECT_EQ(memk::position(h), c.position);
            EXPECT_EQ(consumed, c.position);
        }
    }
}

TEST_F(LineReader, SuccessiveLinesAndTheirPositions) {
    std::string longLine = repeat('a', 300);
    longLine[99] = ',';
    longLine[199] = ',';
    const int32_t h = open("a\tb\r\n" + longLine + "\nabc");
    char buffer[256];
    int32_t consumed = 0;
    ASSERT_EQ(xbmReadLine(h, buffer, 256, &consumed), RES_OK);
    EXPECT_STREQ(buffer, "a b");
    EXPECT_EQ(memk::position(h), 4);
    // The LF after the CR folds into the next line's blank run.
    ASSERT_EQ(xbmReadLine(h, buffer, 256, &consumed), RES_OK);
    // The LF adds one blank in front, and the cut after the comma at index 199 keeps 200
    // characters, so 201 bytes are used up.
    EXPECT_EQ(std::string(buffer), " " + longLine.substr(0, 200));
    EXPECT_EQ(memk::position(h), 4 + 201);
    EXPECT_EQ(consumed, 201); // a cut line: resume right after its comma
    ASSERT_EQ(xbmReadLine(h, buffer, 256, &consumed), RES_OK);
    EXPECT_EQ(std::string(buffer), longLine.substr(200, 100));
    // The rest of the long line: 100 characters and its line end.
    EXPECT_EQ(memk::position(h), 4 + 201 + 101);
    ASSERT_EQ(xbmReadLine(h, buffer, 256, &consumed), RES_OK);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(memk::position(h), 4 + 201 + 101 + 4);
    EXPECT_EQ(xbmReadLine(h, buffer, 256, &consumed), RES_BAD_TEXT);
}

// 90 values of 5 bytes and 10 of 6 make 510 bytes, twice the 255 of a read. The first block ends
// after 51 values, the second after the last, each on a comma, so no value is split. Changing the
// count or the format of the values moves the cuts and the expected final blank.
TEST_F(LineReader, PackedValuesAcrossACutLoseNothing) {
    std::string packed;
    for (int i = 0; i < 100; ++i)
        packed += "0x" + std::to_string(10 + i) + ",";
    const int32_t h = open(packed + "\n");
    std::string joined;
    char buffer[256];
    int32_t consumed = 0;
    while (xbmReadLine(h, buffer, 256, &consumed) == RES_OK)
        joined += buffer;
    // Both cuts fall on a block's last byte, so the line end is left over and
    // comes back as a final text of one blank.
    EXPECT_EQ(joined, packed + " ");
}

TEST_F(LineReader, KernelFailuresAreReported) {
    const struct {
        const char* why;
        // The second number picks the read that fails, the third the seek: 1 is the request for
        // the current position, 2 the move behind the line.
        memk::Faults faults;
        int32_t res;
    } cases[] = {
        {"read answers -1", {0, 1, 0, 0, 0}, RES_READ_FAILED},
        {"learning the read start fails", {0, 0, 1, 0, 0}, RES_SEEK_FAILED},
        {"the final move fails", {0, 0, 2, 0, 0}, RES_SEEK_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        memk::reset();
        const int32_t h = open("abc\n");
        memk::setFaults(c.faults);
        char buffer[256];
        int32_t consumed = 0;
        EXPECT_EQ(xbmReadLine(h, buffer, 256, &consumed), c.res);
    }
}

TEST_F(LineReader, KernelCallsPerLine) {
    const int32_t h = open("xx\nabc\n");
    // Starting at 3 separates the absolute target from the bytes consumed: "abc" and its line end
    // take 4, so the last seek must go to 7.
    krnSeek(h, 3, 0);
    // Drops the test's own open and seek, leaving the three calls of one line.
    memk::clearCalls();
    char buffer[256];
    int32_t consumed = 0;
    ASSERT_EQ(xbmReadLine(h, buffer, 256, &consumed), RES_OK);
    const auto calls = memk::calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].op, memk::Op::Seek);
    EXPECT_EQ(calls[0].a, 0);
    EXPECT_EQ(calls[0].b, 1);
    EXPECT_EQ(calls[1].op, memk::Op::Read);
    EXPECT_EQ(calls[1].a, 255);
    EXPECT_EQ(calls[2].op, memk::Op::Seek);
    EXPECT_EQ(calls[2].a, 7);
    EXPECT_EQ(calls[2].b, 0);
}

} // namespace
