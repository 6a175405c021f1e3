// Inputs built to hurt: sizes at the limits, huge lines, refused bytes at every
// place of a line. Each gets a result code, and memory stays bounded by the
// row buffer and the fixed working buffers.
#include <gtest/gtest.h>

#include "alloc_hook.h"
#include "memory_kernel.h"
#include "test_host.h"

namespace {

std::string header(const std::string& width, const std::string& height) {
    return "#define h_width " + width + "\n#define h_height " + height +
           "\nstatic char h_bits[] = {\n";
}

TEST(HostileInput, DimensionsAtTheLimits) {
    const struct {
        const char* width;
        const char* height;
        int32_t res;
    } cases[] = {
        {"2147483647", "1", RES_OK},
        {"2147483647", "16", RES_NOT_XBM}, // the image size passes 32 bits
        {"99999999999", "1", RES_OK},      // saturates at 2147483647
        {"-1", "5", RES_NOT_XBM},
        {"5", "-2147483648", RES_NOT_XBM},
        {"0x7fffffff", "0x7fffffff", RES_NOT_XBM},
        {"1", "2147483647", RES_NOT_XBM}, // 4 bytes a row: 8 GiB
        {"1", "1073741823", RES_OK},      // just under 4 GiB
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height);
        memk::reset();
        EXPECT_EQ(runInfo(header(c.width, c.height) + "0};\n").res, c.res);
    }
    // A load with the largest width asks for one row buffer of 256 MiB and no
    // more; the file then ends long before the row is complete.
    memk::reset();
    memk::setLogging(false);
    allocs::start();
    const LoadRun run = runLoad(header("2147483647", "1") + "0x01, 0x02 };\n", 2147483647, 1);
    const size_t largest = allocs::largest();
    const int32_t live = allocs::live();
    allocs::stop();
    EXPECT_TRUE(run.res == RES_BAD_TEXT || run.res == RES_NO_MEMORY);
    EXPECT_LE(largest, 268435456u);
    EXPECT_EQ(live, 0);
}

TEST(HostileInput, TallDescriptionsAndHugeLines) {
    memk::setLogging(false);
    const std::string commaLine = std::string(1 << 20, ',') + "\n";
    const std::string blankLine = std::string(1 << 20, ' ') + "\n";
    const std::string valuesLine = [] {
        std::string s;
        for (int i = 0; i < 200000; ++i)
            s += "0x5a,";
        return s + "\n";
    }();
    const struct {
        const char* why;
        std::string file;
        int32_t height;
        int32_t res;
        size_t rows;
    } cases[] = {
        {"far taller than the file", header("8", "2") + "1, 2 };\n", 1 << 30, RES_BAD_TEXT, 2},
        {"a megabyte of commas", header("8", "1") + commaLine + "7 };\n", 1, RES_OK, 1},
        {"a megabyte of blanks", header("8", "1") + blankLine + "7 };\n", 1, RES_BAD_TEXT, 0},
        {"a megabyte of values", header("8", "200000") + valuesLine, 200000, RES_OK, 200000},
        {"line ends only", header("8", "1") + std::string(100000, '\n'), 1, RES_BAD_TEXT, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        memk::reset();
        memk::setLogging(false);
        allocs::start();
        const LoadRun run = runLoad(c.file, 8, c.height);
        const int32_t mallocs = allocs::mallocs();
        const int32_t live = allocs::live();
        allocs::stop();
        EXPECT_EQ(run.res, c.res);
        EXPECT_EQ(run.rows.size(), c.rows);
        EXPECT_LE(mallocs, 2);
        EXPECT_EQ(live, 0);
    }
    for (const std::string& junk :
         {commaLine, blankLine, std::string(5000, '\n'), std::string(300, '\t')}) {
        memk::reset();
        EXPECT_EQ(runInfo(junk).res, RES_BAD_TEXT);
    }
}

TEST(HostileInput, RefusedBytesAtEveryPlaceOfALine) {
    const std::string good = header("16", "1") + "0x01, 0x02 };\n";
    for (const char bad : {'\0', '\x7f', '\xe9', '\x0b', '\x0c', '\x1b'}) {
        for (size_t at = 0; at < good.size(); ++at) {
            if (good[at] == '\n') continue;
            std::string file = good;
            file[at] = bad;
            SCOPED_TRACE("byte " + std::to_string(static_cast<uint8_t>(bad)) + " at " +
                         std::to_string(at));
            memk::reset();
            const InfoRun info = runInfo(file);
            const LoadRun load = runLoad(file, 16, 1);
            if (at <= good.find('{')) {
                EXPECT_EQ(info.res, RES_BAD_TEXT);
                EXPECT_EQ(load.res, RES_BAD_TEXT);
            } else {
                // Past the brace the query has its answer; the load meets the byte.
                EXPECT_EQ(info.res, RES_OK);
                EXPECT_EQ(load.res, RES_BAD_TEXT);
            }
            EXPECT_TRUE(load.rows.empty());
        }
    }
}

} // namespace
