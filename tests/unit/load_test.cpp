// fltLoad: the description it completes, the rows and flags it delivers, and
// what stands after every kind of failure.
#include <gtest/gtest.h>

#include <string.h>

#include "alloc_hook.h"
#include "memory_kernel.h"
#include "test_host.h"

namespace {

std::string xbm(int32_t width, int32_t height, const std::string& values,
                const char* type = "char") {
    return "#define t_width " + std::to_string(width) + "\n#define t_height " +
           std::to_string(height) + "\nstatic " + type + " t_bits[] = {\n" + values + "};\n";
}

// Values 1, 2, 3, ... as "0x01, 0x02, ...".
std::string counting(int n) {
    std::string s;
    char item[8];
    for (int i = 1; i <= n; ++i) {
        // The mask keeps each value to one byte, so value 256 is written as 0x00 and a long run
        // repeats; four characters and the terminator fit the buffer.
        snprintf(item, sizeof item, "0x%02x", i & 0xFF);
        s += item;
        s += i < n ? ", " : " ";
    }
    return s;
}

// Rebuilds the record as it stood before the load, 0xEE with the two sizes set, and compares it
// byte by byte, so padding and fields not named here count as well.
bool descriptionUntouched(const ImageDescription& image, int32_t width, int32_t height) {
    ImageDescription expect;
    memset(&expect, 0xEE, sizeof expect);
    expect.width = width;
    expect.height = height;
    return memcmp(&expect, &image, sizeof image) == 0;
}

class Load : public ::testing::Test {
  protected:
    void SetUp() override { memk::reset(); }
    // Runs after each test, so loads that failed halfway must have closed their file too.
    void TearDown() override { EXPECT_EQ(memk::openHandles(), 0) << "the file is closed"; }
};

// Flags add up: 3 stands in every row, 4 marks the first and 8 the last. The first of several rows
// gets 7, the last 11, and a single row is both, 15.
TEST_F(Load, FlagsIndexesAndArguments) {
    const struct {
        int32_t height;
        std::vector<uint32_t> flags;
    } cases[] = {{1, {15}}, {3, {7, 3, 11}}, {5, {7, 3, 3, 3, 11}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        const LoadRun run = runLoad(xbm(8, c.height, counting(c.height)), 8, c.height);
        ASSERT_EQ(run.res, RES_OK);
        ASSERT_EQ(run.rows.size(), c.flags.size());
        for (size_t i = 0; i < run.rows.size(); ++i) {
            EXPECT_EQ(run.rows[i].flags, c.flags[i]);
            EXPECT_EQ(run.rows[i].index, static_cast<int32_t>(i));
            EXPECT_EQ(run.rows[i].count, 1);
            EXPECT_EQ(run.rows[i].callbackValue, 0x1234ABCDu);
            EXPECT_NE(run.rows[i].userData, 0u);
        }
    }
}

// Two values make a row. XBM puts the leftmost pixel in the lowest bit, the delivered rows in the
// highest, so each byte arrives mirrored: 0x01 as 0x80, 0x02 as 0x40, and the last row's 0x1F and
// 0x20 as 0xF8 and 0x04.
TEST_F(Load, CompletesTheDescription) {
    const LoadRun run = runLoad(xbm(16, 16, counting(32)), 16, 16);
    ASSERT_EQ(run.res, RES_OK);
    ASSERT_EQ(run.rows.size(), 16u);
    EXPECT_EQ(run.rows[0].bytes, (Bytes{0x80, 0x40}));
    EXPECT_EQ(run.rows[15].bytes, (Bytes{0xF8, 0x04}));
    EXPECT_EQ(run.image.viewCode, 0u);
    EXPECT_EQ(run.image.field36, 2u);
    EXPECT_EQ(run.image.field48, 2u);
    EXPECT_EQ(run.image.width, 16);
    EXPECT_EQ(run.image.height, 16);
    EXPECT_EQ(memk::lastColourCount(), 2);
    // Two entries of 4 bytes: colour 0 is white, colour 1 black.
    EXPECT_EQ(memk::lastColourEntries(), (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0}));
    bool seen = false;
    for (const memk::Call& call : memk::calls()) {
        if (call.op == memk::Op::MakeColourTable) {
            // The description must hold the very handle the kernel returned for the table.
            EXPECT_EQ(run.image.colourTable, static_cast<uint32_t>(call.result));
            seen = true;
        }
    }
    EXPECT_TRUE(seen);
    // The other bytes of the description are the host's.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&run.image);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(p[i], 0xEE);
    for (size_t i = 16; i < 36; ++i)
        EXPECT_EQ(p[i], 0xEE);
}

// A 24 pixel row needs 3 bytes but is stored in two shorts, low byte first. 0x0102 and 0x0304 give
// 02, 01, 04, mirrored to 0x40, 0x80, 0x20; the high byte 03 is padding and is dropped.
TEST_F(Load, ShortArraysAndCrlf) {
    std::string crlf =
        "#define t_width 24\r\n#define t_height 2\r\nstatic unsigned short t_bits[] = {\r\n"
        "0x0102, 0x0304,\r\n0x0506, 0x0708 };\r\n";
    const LoadRun run = runLoad(crlf, 24, 2);
    ASSERT_EQ(run.res, RES_OK);
    ASSERT_EQ(run.rows.size(), 2u);
    EXPECT_EQ(run.rows[0].bytes, (Bytes{0x40, 0x80, 0x20}));
    EXPECT_EQ(run.rows[1].bytes, (Bytes{0x60, 0xA0, 0x10}));
}

// What counts is the row length in bytes, not the width: 10 and 16 pixels both take 2 bytes, 8
// pixels take 1 and are refused. With 6 rows asked of a file of 4, the four are delivered before
// the load fails.
TEST_F(Load, DescriptionAgainstTheFile) {
    const std::string file16 = xbm(16, 4, counting(8));
    const struct {
        const char* why;
        int32_t width, height;
        int32_t res;
        size_t rows;
    } cases[] = {
        {"width 10 over 16: same row length", 10, 4, RES_OK, 4},
        {"width 8 over 16: refused at the first row", 8, 4, RES_BAD_BUFFER, 0},
        {"fewer rows than the file", 16, 2, RES_OK, 2},
        {"more rows than the file", 16, 6, RES_BAD_TEXT, 4},
        {"height 0", 16, 0, RES_OK, 0},
        {"negative height", 16, -3, RES_OK, 0},
        {"width 0", 0, 4, RES_BAD_BUFFER, 0},
        {"width far below 0", -100, 4, RES_NO_MEMORY, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const LoadRun run = runLoad(file16, c.width, c.height);
        EXPECT_EQ(run.res, c.res);
        EXPECT_EQ(run.rows.size(), c.rows);
        EXPECT_EQ(run.image.viewCode, 0u) << "completed before the rows";
        EXPECT_EQ(run.image.field36, 2u);
    }
    // The bits of pixels 10 to 15 come as the file gives them.
    const LoadRun narrow = runLoad(file16, 10, 1);
    ASSERT_EQ(narrow.rows.size(), 1u);
    EXPECT_EQ(narrow.rows[0].bytes, (Bytes{0x80, 0x40}));
}

// An answer other than RES_OK ends the load and becomes its result, 0 included. The refused row
// has been delivered and counts: stopping at index 2 leaves three rows.
TEST_F(Load, CallbackAnswers) {
    const std::string file = xbm(8, 5, counting(5));
    {
        const LoadRun run =
            runLoad(file, 8, 5, [](int32_t i, ImageDescription*) { return i == 2 ? 0 : RES_OK; });
        EXPECT_EQ(run.res, 0);
        EXPECT_EQ(run.rows.size(), 3u);
    }
    {
        const LoadRun run = runLoad(file, 8, 5, [](int32_t, ImageDescription*) { return -12345; });
        EXPECT_EQ(run.res, -12345);
        EXPECT_EQ(run.rows.size(), 1u);
    }
    {
        // Lowering the height to the next index ends the load after this row, and
        // the last-row flag follows the description as it stands.
        const LoadRun run = runLoad(file, 8, 5, [](int32_t i, ImageDescription* image) {
            if (i == 1) image->height = 3;
            return RES_OK;
        });
        EXPECT_EQ(run.res, RES_OK);
        ASSERT_EQ(run.rows.size(), 3u);
        EXPECT_EQ(run.rows[2].flags, 11u);
    }
    {
        const LoadRun run = runLoad(file, 8, 5, [](int32_t i, ImageDescription* image) {
            // Row 1 went out while the height was still 5, so the load ends well without any row
            // having carried the last-row flag.
            if (i == 1) image->height = 2;
            return RES_OK;
        });
        EXPECT_EQ(run.res, RES_OK);
        EXPECT_EQ(run.rows.size(), 2u);
    }
}

TEST_F(Load, FailuresBeforeTheRows) {
    {
        FltLoadRequest request;
        memset(&request, 0, sizeof request);
        // A request without a file name is turned down before the first kernel call.
        EXPECT_EQ(fltLoad(&request), RES_NO_FILE_NAME);
        EXPECT_TRUE(memk::calls().empty());
    }
    {
        ImageDescription image;
        memset(&image, 0xEE, sizeof image);
        FltLoadRequest request;
        memset(&request, 0, sizeof request);
        request.fileName = "missing.xbm";
        request.imageDescription = &image;
        EXPECT_EQ(fltLoad(&request), RES_OPEN_FAILED);
        // runLoad is not used here, so width and height keep the 0xEE filling as well.
        EXPECT_TRUE(descriptionUntouched(image, static_cast<int32_t>(0xEEEEEEEE),
                                         static_cast<int32_t>(0xEEEEEEEE)));
    }
    {
        const LoadRun run = runLoad("P1\n2 2\n0 1\n1 0\n", 2, 2);
        EXPECT_EQ(run.res, RES_BAD_TEXT);
        EXPECT_TRUE(descriptionUntouched(run.image, 2, 2));
    }
    const std::string file = xbm(8, 2, counting(2));
    {
        // The move to the pixel data follows the scan's position requests.
        memk::putFile("memory.xbm", file);
        int32_t scanSeeks = 0;
        {
            // A load of height 0 makes the scan's seeks and then the move to the pixel data as its
            // last one, so the count of its seeks is also the number of that move. Failing it
            // leaves the description completed but no rows.
            const LoadRun probe = runLoad(file, 8, 0);
            ASSERT_EQ(probe.res, RES_OK);
            for (const memk::Call& call : memk::calls())
                scanSeeks += call.op == memk::Op::Seek;
        }
        memk::setFaults({0, 0, scanSeeks, 0, 0});
        const LoadRun run = runLoad(file, 8, 2);
        EXPECT_EQ(run.res, RES_SEEK_FAILED);
        EXPECT_TRUE(run.rows.empty());
        EXPECT_EQ(run.image.viewCode, 0u);
    }
}

// No row is asked for, yet the file is still checked: open, scan, absolute move to the pixel data,
// close.
TEST_F(Load, HeightZeroStillOpensScansMovesAndCloses) {
    const LoadRun run = runLoad(xbm(8, 2, counting(2)), 8, 0);
    EXPECT_EQ(run.res, RES_OK);
    EXPECT_TRUE(run.rows.empty());
    const auto calls = memk::calls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls.front().op, memk::Op::Open);
    EXPECT_EQ(calls.front().handle, 0x8000);
    EXPECT_EQ(calls.front().a, 0x100);
    EXPECT_EQ(calls[calls.size() - 2].op, memk::Op::Seek);
    EXPECT_EQ(calls[calls.size() - 2].b, 0);
    EXPECT_EQ(calls.back().op, memk::Op::Close);
}

TEST_F(Load, OneRowBufferHoweverTallAndAlwaysReleased) {
    memk::setLogging(false);
    const std::string tall = xbm(8, 5000, counting(5000));
    const std::string shortFile = xbm(8, 10, counting(10));
    const struct {
        const char* why;
        const std::string* file;
        int32_t height;
        int32_t res;
    } cases[] = {
        {"5000 rows", &tall, 5000, RES_OK},
        {"file ends early", &shortFile, 20, RES_BAD_TEXT},
        {"width mismatch", &shortFile, 10, RES_BAD_BUFFER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        allocs::start();
        // Only the mismatch case asks for width 16: 2 bytes a row against the file's 1.
        const LoadRun run = runLoad(*c.file, c.res == RES_BAD_BUFFER ? 16 : 8, c.height);
        const int32_t mallocs = allocs::mallocs();
        const int32_t live = allocs::live();
        allocs::stop();
        EXPECT_EQ(run.res, c.res);
        EXPECT_LE(mallocs, 2) << "the scan's identifier and the row buffer, nothing per row";
        EXPECT_EQ(live, 0);
    }
    // A row buffer that cannot be had: the second allocation of the load.
    allocs::start();
    // The first allocation is the scan's identifier, the second the row buffer. The identifier has
    // to be released on this path too, and the description is completed by then.
    allocs::failAt(2);
    const LoadRun run = runLoad(shortFile, 8, 10);
    const int32_t live = allocs::live();
    allocs::stop();
    EXPECT_EQ(run.res, RES_NO_MEMORY);
    EXPECT_EQ(live, 0);
    EXPECT_EQ(run.image.viewCode, 0u);
}

} // namespace
