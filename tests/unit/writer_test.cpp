// The XBM writer: the text byte for byte and how it is cut into writes.
#include <gtest/gtest.h>

#include "alloc_hook.h"
#include "memory_kernel.h"
#include "test_host.h"
#include "writer/writer.h"
#include "xbmfilter.h"

namespace {

// Runs xbmWriteHeader and xbmWriteRow on a file named "w" held by memk, then checks their result
// codes, the bytes in the file and the sizes of the recorded writes. Building a Writer resets the
// memk state that all cases share, so cases do not see each other's calls and only one Writer can
// be in use at a time. Header and rows are separate calls: some tests write a row with no header
// before it, and the failure cases expect one to succeed when the other fails.
const char* const EXAMPLE = XBM_EXAMPLE_113;

struct Writer {
    int32_t handle;
    XbmHeader header{};
    Writer(const char* identifier, int32_t width, int32_t height, uint32_t invert = 0) {
        memk::reset();
        memk::putFile("w", "");
        handle = memk::hostOpen("w");
        header.identifier = identifier;
        header.width = width;
        header.height = height;
        header.invert = invert;
    }
    std::vector<int32_t> writeSizes() const {
        std::vector<int32_t> sizes;
        for (const memk::Call& c : memk::calls()) {
            if (c.op == memk::Op::Write) sizes.push_back(c.a);
        }
        return sizes;
    }
};

TEST(Writer, TheExampleByteForByte) {
    for (const uint32_t invert : {0u, 1u}) {
        SCOPED_TRACE(invert);
        Writer w("img", 10, 2, invert);
        // The text holds each byte with its bits in reverse order: 0xC0 becomes 0x03, and 0x80,
        // 0x40 become 0x01, 0x02.
        const uint8_t row0[] = {0xFF, 0xC0}, row1[] = {0x80, 0x40};
        ASSERT_EQ(xbmWriteHeader(w.handle, &w.header), RES_OK);
        ASSERT_EQ(xbmWriteRow(w.handle, &w.header, row0, 2, 0), RES_OK);
        ASSERT_EQ(xbmWriteRow(w.handle, &w.header, row1, 2, 1), RES_OK);
        std::string expect = EXAMPLE;
        // Inverting flips the whole byte, unused bits included, so 0x03 becomes 0xfc. Both
        // replacements keep the length, so the sizes below hold for both runs.
        if (invert) {
            expect.replace(expect.find(" 0xff , 0x03 ,"), 14, " 0x00 , 0xfc ,");
            expect.replace(expect.find(" 0x01 , 0x02 }; "), 16, " 0xfe , 0xfd }; ");
        }
        EXPECT_EQ(memk::fileBytes("w"), expect);
        EXPECT_EQ(memk::fileBytes("w").size(), 113u);
        // The header lines take 22 + 22 + 36 = 80 bytes. A row is a newline and 7 bytes a value,
        // here 15; on the last row the 4 closing bytes replace the final comma, giving 18.
        EXPECT_EQ(w.writeSizes(), (std::vector<int32_t>{80, 15, 18}));
    }
}

TEST(Writer, WriteBoundaries) {
    // A write holds at most 1023 bytes and never splits a value. The newline and 146 values fill
    // the first (1 + 146 * 7), 146 more make 1022, so 300 values end with 8 * 7 = 56. If the
    // closing text does not fit, the comma is dropped and the text gets its own write: 146 values
    // on a last row give 1022 and 4.
    const struct {
        int32_t width;
        uint32_t last;
        std::vector<int32_t> sizes;
    } cases[] = {
        {2400, 0, {1023, 1022, 56}},
        {2400, 1, {1023, 1022, 59}},
        {1168, 1, {1022, 4}},
        {1161, 0, {1023}},
        {1160, 1, {1019}},
        {2336, 1, {1023, 1021, 4}},
        {0, 0, {1}},
        {0, 1, {4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.last ? " last" : ""));
        Writer w("i", c.width, 1);
        const uint32_t k = static_cast<uint32_t>((c.width + 7) / 8);
        std::vector<uint8_t> row(k + 1, 0x5A);
        ASSERT_EQ(xbmWriteRow(w.handle, &w.header, row.data(), k, c.last), RES_OK);
        EXPECT_EQ(w.writeSizes(), c.sizes);
        const std::string text = memk::fileBytes("w");
        // With no values the closing text replaces the row's newline instead of a comma, so the
        // sum still holds: 1 + 0 + 3 = 4.
        EXPECT_EQ(text.size(), 1 + 7 * k + (c.last ? 3 : 0));
        if (c.last)
            EXPECT_EQ(text.substr(text.size() - 4), "}; \n");
        else
            EXPECT_EQ(text.back(), k ? ',' : '\n');
    }
}

TEST(Writer, EmptyRowsAndHeaders) {
    {
        Writer w("z", 0, 3);
        ASSERT_EQ(xbmWriteHeader(w.handle, &w.header), RES_OK);
        // A null row is accepted when its length is 0. Three rows leave only two bare newlines,
        // because the last one's is overwritten by the closing text.
        for (uint32_t r = 0; r < 3; ++r)
            ASSERT_EQ(xbmWriteRow(w.handle, &w.header, nullptr, 0, r == 2), RES_OK);
        EXPECT_EQ(memk::fileBytes("w"), "#define z_width 0 \n#define z_height 3 \n"
                                        "static unsigned char z_bits[] = { \n\n}; \n");
    }
    {
        Writer w("n", -5, -12);
        ASSERT_EQ(xbmWriteHeader(w.handle, &w.header), RES_OK);
        EXPECT_EQ(memk::fileBytes("w"),
                  "#define n_width -5 \n#define n_height -12 \nstatic unsigned char n_bits[] = { ");
    }
    {
        const std::string id(222, 'q');
        Writer w(id.c_str(), 1, 1);
        ASSERT_EQ(xbmWriteHeader(w.handle, &w.header), RES_OK);
        const std::string text = memk::fileBytes("w");
        // The lines are 240, 241 and 255 bytes long; the third is at the limit.
        EXPECT_EQ(text.size(), 736u);
        EXPECT_EQ(text.substr(text.size() - 255), "static unsigned char " + id + "_bits[] = { ");
    }
    {
        const std::string id(223, 'q');
        Writer w(id.c_str(), 1, 1);
        EXPECT_EQ(xbmWriteHeader(w.handle, &w.header), RES_BAD_BUFFER);
        EXPECT_EQ(memk::fileBytes("w"), "");
    }
}

TEST(Writer, DataLengthAndInvertedPadding) {
    Writer w("p", 10, 1, 1);
    // Ten pixels need 2 bytes: a length of 1 is refused with nothing written, and with 3 the extra
    // 0x11 is ignored.
    const uint8_t row[] = {0, 0, 0x11};
    EXPECT_EQ(xbmWriteRow(w.handle, &w.header, row, 1, 0), RES_BAD_BUFFER);
    EXPECT_EQ(memk::fileBytes("w"), "");
    EXPECT_EQ(xbmWriteRow(w.handle, &w.header, row, 3, 0), RES_OK);
    EXPECT_EQ(memk::fileBytes("w"), "\n 0xff , 0xff ,");
}

TEST(Writer, KernelAndMemoryFailures) {
    const struct {
        const char* why;
        memk::Faults faults;
        int32_t failAlloc;
        int32_t header, row;
    } cases[] = {
        {"header written short", {0, 0, 0, 1, 0}, 0, RES_SHORT_WRITE, RES_OK},
        {"header write fails", {0, 0, 0, 0, 1}, 0, RES_SHORT_WRITE, RES_OK},
        {"no move to the start", {0, 0, 1, 0, 0}, 0, RES_SEEK_FAILED, RES_OK},
        {"row written short", {0, 0, 0, 2, 0}, 0, RES_OK, RES_SHORT_WRITE},
        {"row write fails", {0, 0, 0, 0, 2}, 0, RES_OK, RES_SHORT_WRITE},
        {"no chunk for the header", {}, 1, RES_NO_WORK_BUFFER, RES_OK},
        {"no chunk for the row", {}, 2, RES_OK, RES_NO_WORK_BUFFER},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Writer w("f", 8, 1);
        // Set after the Writer is built, because its constructor resets memk.
        memk::setFaults(c.faults);
        const uint8_t row[] = {1};
        allocs::start();
        allocs::failAt(c.failAlloc);
        EXPECT_EQ(xbmWriteHeader(w.handle, &w.header), c.header);
        EXPECT_EQ(xbmWriteRow(w.handle, &w.header, row, 1, 1), c.row);
        EXPECT_EQ(allocs::live(), 0) << "the chunk is released on every path";
        EXPECT_LE(allocs::largest(), 1024u);
        allocs::stop();
        // In these two cases the header fails before its own write, so the single write counted
        // belongs to the row.
        if (c.header == RES_SEEK_FAILED || c.header == RES_NO_WORK_BUFFER) {
            EXPECT_EQ(memk::countOf(memk::Op::Write), 1) << "only the row was written";
        }
    }
}

} // namespace
