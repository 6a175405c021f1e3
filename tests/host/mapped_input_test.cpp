// Raw PBM rows are used where the file lies when they need no change, and a
// file that shrinks under its mapping is reported instead of ending the
// process.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "mapped_input.h"
#include "pbm.h"
#include "../support/file_bytes.h"

namespace {

std::string workFile(const char* name) {
    return std::string(XBM_TEST_WORK) + "/" + name;
}

class MappedInputTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(system(("mkdir -p '" + std::string(XBM_TEST_WORK) + "'").c_str()), 0);
    }
};

// Widths of 16 and 8 fill their last byte and can be used in place. Widths of 13 and 1 leave
// unused bits that must be cleared, so these rows have to be copied.
TEST_F(MappedInputTest, RawRowsAreMappedOnlyWhenTheyNeedNoChange) {
    struct Case {
        int width;
        bool mapped;
    } cases[] = {{16, true}, {8, true}, {13, false}, {1, false}};
    for (const Case& c : cases) {
        const int rowLength = (c.width + 7) / 8;
        std::string rows;
        // The values start at 0xA5 and go up by one, which puts set bits into the unused part of
        // the last bytes; without them a missing clear would go unnoticed.
        for (int i = 0; i < rowLength * 3; ++i)
            rows += static_cast<char>(0xA5 + i);
        const std::string path = workFile("rows.pbm");
        ASSERT_TRUE(
            writeFileBytes(path, "P4\n# a comment\n" + std::to_string(c.width) + " 3\n" + rows));
        FILE* f = fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        HostBitmap image;
        MappedInput map;
        std::string error;
        ASSERT_TRUE(pbmRead(f, &image, &error, &map)) << error;
        // The file is closed before the rows are compared, since a mapping stays valid without its
        // descriptor.
        fclose(f);
        EXPECT_EQ(image.rows != nullptr, c.mapped) << "width " << c.width;
        std::vector<uint8_t> expected(rows.begin(), rows.end());
        // Keeps the pixels of a row's last byte. Width 13 has 5 there: 0xFF00 >> 5 is 0x07F8, cut
        // to 0xF8. Width 16 has 8 and gives 0xFF.
        const uint8_t mask = static_cast<uint8_t>(0xFF00u >> (c.width - (rowLength - 1) * 8));
        for (int y = 0; y < 3; ++y)
            expected[static_cast<size_t>((y + 1) * rowLength - 1)] &= mask;
        const uint8_t* got = image.rows != nullptr ? image.rows : image.bits.data();
        EXPECT_EQ(std::vector<uint8_t>(got, got + expected.size()), expected)
            << "width " << c.width;
        // image.rows points into the mapping, so this comes after the last look at it.
        mappedInputClose(&map);
    }
}

TEST_F(MappedInputTest, AShortFileIsRefusedWhetherMappedOrRead) {
    const std::string path = workFile("short.pbm");
    // Three rows of 2 bytes need 6 bytes; only 4 follow the header.
    ASSERT_TRUE(writeFileBytes(path, "P4\n16 3\nabcd"));
    for (bool mapping : {true, false}) {
        FILE* f = fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        HostBitmap image;
        MappedInput map;
        std::string error;
        EXPECT_FALSE(pbmRead(f, &image, &error, mapping ? &map : nullptr));
        EXPECT_EQ(error, "the PBM file ends before its last row");
        // A refusal must leave no mapping behind, which is why the test closes none.
        EXPECT_EQ(map.slot, -1);
        fclose(f);
    }
}

TEST_F(MappedInputTest, AFileThatShrinksUnderTheMappingReadsZerosAndSaysSo) {
    const long page = sysconf(_SC_PAGESIZE);
    const std::string path = workFile("shrinks.bin");
    // Three pages, so that after the cut to one page the third lies wholly beyond the end of the
    // file. Touching such a page normally raises SIGBUS.
    ASSERT_TRUE(writeFileBytes(path, std::string(static_cast<size_t>(page) * 3, 'x')));
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    MappedInput map;
    ASSERT_TRUE(mappedInputOpen(f, &map));
    fclose(f);
    EXPECT_TRUE(mappedInputIntact(&map));
    ASSERT_EQ(truncate(path.c_str(), page), 0);
    EXPECT_EQ(map.data[0], 'x');
    // This read lands in the third page and must give zero instead of ending the process; the
    // check after it must then report the loss.
    EXPECT_EQ(map.data[page * 2 + 7], 0);
    EXPECT_FALSE(mappedInputIntact(&map));
    mappedInputClose(&map);
}

TEST_F(MappedInputTest, WhatCannotBeMappedIsLeftToReading) {
    // A pipe has no pages to map. Closing f also closes ends[0], so only ends[1] is closed by
    // hand.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    FILE* f = fdopen(ends[0], "rb");
    ASSERT_NE(f, nullptr);
    MappedInput map;
    EXPECT_FALSE(mappedInputOpen(f, &map));
    fclose(f);
    close(ends[1]);
    const std::string empty = workFile("empty.bin");
    // mmap refuses a length of zero, so an empty file has to be turned down as well.
    ASSERT_TRUE(writeFileBytes(empty, ""));
    f = fopen(empty.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(mappedInputOpen(f, &map));
    fclose(f);
}

} // namespace
