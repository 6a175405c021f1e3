// fltInfo: the DXF guard, the fields it writes, the position it leaves.
#include <gtest/gtest.h>

#include <string.h>
#include <thread>

#include "entry/entry.h"
#include "host/kernel.h"
#include "memory_kernel.h"
#include "test_host.h"

void failFirstMalloc(); // alloc_support.cpp

namespace {

// A 16 pixel row takes two bytes, so 16 rows need these 32 values. The whole text is 263 bytes,
// well below one 1024 byte sample.
std::string xbm16x16() {
    std::string s = "#define img_width 16\n#define img_height 16\nstatic char img_bits[] = {\n";
    for (int i = 0; i < 32; ++i)
        s += "0x" + std::string(i % 2 ? "0f" : "f0") + (i < 31 ? ", " : "};\n");
    return s;
}

// Holds only for a record filled with 0xAA before the call; a zeroed one fails at its first byte.
bool untouched(const FltFileInfo& info) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&info);
    for (size_t i = 0; i < sizeof info; ++i) {
        if (p[i] != 0xAA) return false;
    }
    return true;
}

class Info : public ::testing::Test {
  protected:
    void SetUp() override { memk::reset(); }
};

TEST_F(Info, WellFormedImage) {
    const InfoRun run = runInfo(xbm16x16());
    ASSERT_EQ(run.res, RES_OK);
    EXPECT_EQ(run.info.formatNumber, 110u);
    EXPECT_EQ(run.info.width, 16);
    EXPECT_EQ(run.info.height, 16);
    EXPECT_EQ(run.info.bitsPerPixel, 1u);
    // A row of 16 pixels fills half a 4 byte word and is rounded up to a whole one: 4 bytes times
    // 16 rows is 64, though the file holds only 32 bytes of pixels.
    EXPECT_EQ(run.info.imageSize, 64u);
    EXPECT_EQ(run.info.zero60, 0u);
    EXPECT_EQ(run.info.zero64, 0u);
    // Every byte outside the written fields stays the host's.
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&run.info);
    for (size_t i = 0; i < sizeof run.info; ++i) {
        const bool written = i < 4 || (i >= 20 && i < 32) || (i >= 36 && i < 40) || i >= 60;
        if (!written) EXPECT_EQ(p[i], 0xAA) << "byte " << i;
    }
}

// The size is the width rounded up to 32 pixels, in 4 byte words, times the height. Width 33 takes
// two words: 8 bytes times 2 rows is 16. 131072 squared gives 16384 bytes times 131072 rows, 2^31,
// which needs the unsigned field; doubling the width reaches 2^32 and is refused.
TEST_F(Info, ImageSizeRoundsRowsToWords) {
    const struct {
        int32_t width, height;
        int32_t res;
        uint32_t size;
    } cases[] = {
        {16, 16, RES_OK, 64},
        {1, 1, RES_OK, 4},
        {33, 2, RES_OK, 16},
        {2147483647, 2, RES_OK, 536870912},
        {2147483647, 16, RES_NOT_XBM, 0}, // 2^32 bytes: refused rather than wrapped
        {65536, 65536, RES_OK, 536870912},
        {131072, 131072, RES_OK, 2147483648u},
        {262144, 131072, RES_NOT_XBM, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const std::string file = "#define i_width " + std::to_string(c.width) +
                                 "\n#define i_height " + std::to_string(c.height) +
                                 "\nstatic char i_bits[] = {\n";
        const InfoRun run = runInfo(file);
        ASSERT_EQ(run.res, c.res);
        if (c.res == RES_OK)
            EXPECT_EQ(run.info.imageSize, c.size);
        else
            EXPECT_TRUE(untouched(run.info));
    }
}

// A first word of 0 followed by SECTION, in any case, or a first word of 999 is refused even when
// a good image follows. The first word is compared as text, not as a number, so 00, 0.0 and 0999
// go on to the scan, which finds the image behind them.
TEST_F(Info, DxfGuardAndRefusals) {
    const std::string xbm = xbm16x16();
    // The 0 and the blanks fill offsets 0 to 1019, so only SECT fits into the 1024 byte sample.
    // The guard sees no whole word, and the scan then meets 255 bytes with neither a line end nor
    // a comma.
    const std::string sectionAcrossTheSample = "0" + std::string(1019, ' ') + "SECTION\n" + xbm;
    const struct {
        const char* why;
        std::string file;
        int32_t res;
        int32_t position; // -1: not checked
    } cases[] = {
        {"0 and SECTION after blanks", "  0\nSECTION\n" + xbm, RES_NOT_XBM, 0},
        {"999 first", "999\n" + xbm, RES_NOT_XBM, 0},
        {"section in lower case", "0\r\nsection\n", RES_NOT_XBM, 0},
        {"mixed case", "\t0 SeCtIoN", RES_NOT_XBM, 0},
        {"0 and another word: the scan decides", "0\nSECTIONS\n" + xbm, RES_OK, -1},
        {"0 alone", "0", RES_BAD_TEXT, -1},
        {"0999 is not 999", "0999\n" + xbm, RES_OK, -1},
        {"00 is not 0", "00 SECTION\n" + xbm, RES_OK, -1},
        {"0.0 is not 0", "0.0 SECTION\n" + xbm, RES_OK, -1},
        {"SECTION cut by the sample's end", sectionAcrossTheSample, RES_BAD_TEXT, -1},
        {"a NUL ends the sample", std::string("0\0 SECTION", 10), RES_BAD_TEXT, -1},
        {"empty file", "", RES_BAD_TEXT, 0},
        {"a byte above 0x7E first", "\x89PNG\r\n", RES_BAD_TEXT, 6},
        {"width 0", "#define a_width 0\n#define a_height 4\nchar a_bits[] = {", RES_NOT_XBM, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const InfoRun run = runInfo(c.file);
        ASSERT_EQ(run.res, c.res);
        if (c.res != RES_OK) EXPECT_TRUE(untouched(run.info));
        if (c.position >= 0) EXPECT_EQ(run.position, c.position);
    }
}

// The handle is left where the sample read ended, not where the header ended: at the file's size
// when that is below 1024, else at 1024.
TEST_F(Info, PositionAfterASuccessfulQuery) {
    std::string small = xbm16x16();
    small += std::string(300 - small.size() - 1, ' ') + "\n";
    ASSERT_EQ(small.size(), 300u);
    EXPECT_EQ(runInfo(small).position, 300);
    std::string large = xbm16x16() + std::string(5000 - xbm16x16().size(), ' ');
    const InfoRun run = runInfo(large);
    EXPECT_EQ(run.res, RES_OK);
    EXPECT_EQ(run.position, 1024);
}

TEST_F(Info, ReadsTheSampleAndTheHeaderLinesOnly) {
    std::string file = "#define img_width 4096\n#define img_height 4096\n"
                       "static char img_bits[] = {\n";
    for (int i = 0; i < 20000; ++i)
        file += "0x55, ";
    const InfoRun run = runInfo(file);
    ASSERT_EQ(run.res, RES_OK);
    const auto calls = memk::calls();
    int32_t reads = 0;
    int64_t lastRead = 0;
    for (const auto& c : calls) {
        if (c.op != memk::Op::Read) continue;
        // The first read takes the sample, the later ones one header line each, so the 120000
        // bytes of values are not walked through.
        EXPECT_EQ(c.a, reads == 0 ? 1024 : 255);
        ++reads;
        lastRead = c.result;
    }
    EXPECT_EQ(reads, 4); // the sample and three header lines
    (void)lastRead;
}

TEST_F(Info, WithoutASampleBufferTheScanStillDecides) {
    // The host's handle stands at 7 on entry: the position it finds again.
    memk::putFile("f", xbm16x16());
    FltFileInfo info;
    memset(&info, 0xAA, sizeof info);
    FltInfoRequest request;
    memset(&request, 0, sizeof request);
    request.fileHandle = memk::hostOpen("f");
    request.fileInfo = &info;
    // Offset 7 lies inside the first line and is neither the file's start nor the end of a sample,
    // so meeting it again shows that the position was put back.
    krnSeek(request.fileHandle, 7, 0);
    // Armed last, after the file and the request are set up, so that the allocation to fail falls
    // inside fltInfo.
    failFirstMalloc();
    EXPECT_EQ(fltInfo(&request), RES_OK);
    EXPECT_EQ(info.width, 16);
    EXPECT_EQ(memk::position(request.fileHandle), 7);
}

// Each thread queries its own 40 files 20 times, 6400 queries in all. Every fifth file must be
// refused by the guard; the others must report their own size, so results mixed up between threads
// show.
TEST_F(Info, ManyThreadsAtOnce) {
    memk::setLogging(false);
    constexpr int THREADS = 8;
    constexpr int FILES_PER_THREAD = 40;
    for (int t = 0; t < THREADS; ++t) {
        for (int f = 0; f < FILES_PER_THREAD; ++f) {
            // With f below 40 and a step of 100 per thread, no two files share a width: thread 2,
            // file 7 gets 208.
            const int w = 1 + t * 100 + f;
            const std::string name = "t" + std::to_string(t) + "_" + std::to_string(f);
            std::string text = f % 5 == 0 ? "0\nSECTION\n"
                                          : "#define a_width " + std::to_string(w) +
                                                "\n#define a_height " + std::to_string(f + 1) +
                                                "\nstatic char a_bits[] = {\n0};\n";
            memk::putFile(name, text);
        }
    }
    std::vector<std::thread> threads;
    // One slot per thread, sized before the threads start, so each writes its own element without
    // a lock; the slots are read after the joins.
    std::vector<int> failures(THREADS, 0);
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([t, &failures] {
            for (int round = 0; round < 20; ++round) {
                for (int f = 0; f < FILES_PER_THREAD; ++f) {
                    const std::string name = "t" + std::to_string(t) + "_" + std::to_string(f);
                    FltFileInfo info;
                    memset(&info, 0, sizeof info);
                    FltInfoRequest request;
                    request.fileHandle = memk::hostOpen(name);
                    request.fileInfo = &info;
                    const int32_t res = fltInfo(&request);
                    memk::hostClose(request.fileHandle);
                    const bool ok = f % 5 == 0 ? res == RES_NOT_XBM
                                               : res == RES_OK && info.width == 1 + t * 100 + f &&
                                                     info.height == f + 1;
                    if (!ok) failures[static_cast<size_t>(t)]++;
                }
            }
        });
    }
    for (auto& th : threads)
        th.join();
    for (int t = 0; t < THREADS; ++t)
        EXPECT_EQ(failures[static_cast<size_t>(t)], 0) << t;
}

// View codes 4, 5, 7 and 8 make the row count the width, 10 here; the other codes tried, 6 and 9
// among them, give the height, 20.
TEST(Surface, ImageRowCount) {
    ImageDescription image;
    memset(&image, 0, sizeof image);
    image.width = 10;
    image.height = 20;
    for (uint32_t view : {4u, 5u, 7u, 8u}) {
        image.viewCode = view;
        EXPECT_EQ(imageRowCount(&image), 10) << view;
    }
    for (uint32_t view : {0u, 1u, 2u, 3u, 6u, 9u}) {
        image.viewCode = view;
        EXPECT_EQ(imageRowCount(&image), 20) << view;
    }
}

} // namespace
