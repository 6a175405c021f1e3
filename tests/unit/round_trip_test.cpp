// Saved images load back bit for bit, over widths around the write boundaries.
#include <gtest/gtest.h>

#include <random>

#include "memory_kernel.h"
#include "test_host.h"

namespace {

// Builds a script of random rows for each width and height, saves it with runSave, hands the
// resulting text to runLoad and compares row by row. The kernel is reset for each size, so one
// case's file cannot reach the next, and the generator's fixed seed makes a failing size
// repeatable.
TEST(RoundTrip, SavedImagesLoadBack) {
    std::vector<int32_t> widths;
    for (int32_t w = 1; w <= 40; ++w)
        widths.push_back(w);
    for (int32_t w = 1160; w <= 1169; ++w)
        widths.push_back(w);
    for (int32_t w : {2329, 2336, 2337, 2400, 3000})
        widths.push_back(w);
    std::mt19937 random(20261222);
    for (const int32_t width : widths) {
        for (const int32_t height : {0, 1, 2, 7, 50}) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            memk::reset();
            memk::setLogging(false);
            SaveScript s;
            s.fileName = "C:\\trip.xbm";
            s.width = width;
            s.height = height;
            // One random bit picks 126, which makes the save invert the image, or 200, which does
            // not.
            s.colourByte = static_cast<uint8_t>(random() & 1 ? 126 : 200);
            const size_t length = static_cast<size_t>((width + 7) / 8);
            for (int32_t r = 0; r < height; ++r) {
                Bytes row(length);
                for (uint8_t& b : row)
                    b = static_cast<uint8_t>(random());
                s.rows.push_back(row);
            }
            const SaveRun saved = runSave(s);
            ASSERT_EQ(saved.res, RES_OK);
            if (height == 0) continue; // the header alone: no array to read
            const LoadRun loaded = runLoad(saved.file, width, height);
            ASSERT_EQ(loaded.res, RES_OK);
            ASSERT_EQ(loaded.rows.size(), static_cast<size_t>(height));
            for (int32_t r = 0; r < height; ++r) {
                Bytes want = s.rows[static_cast<size_t>(r)];
                // An inverted save gives back the complement, so 0x5A is expected as 0xA5. Bits
                // past the width are compared too, as the rows are random in full bytes.
                if (s.colourByte < 127) {
                    for (uint8_t& b : want)
                        b = static_cast<uint8_t>(~b);
                }
                ASSERT_EQ(loaded.rows[static_cast<size_t>(r)].bytes, want) << "row " << r;
            }
        }
    }
}

} // namespace
