// The reader's wide steps against its plain ones: every line and row the same,
// with the same position left, wherever a special byte falls in a block.
#include <gtest/gtest.h>

#include <string.h>

#include "memory_kernel.h"
#include "reader/reader.h"
#include "writer/writer.h"

namespace {

struct LineOutcome {
    int32_t res;
    int32_t consumed;
    std::string text;
    int32_t position;
};

LineOutcome readFirstLine(const std::string& bytes, uint32_t cpu) {
    memk::reset();
    memk::putFile("f", bytes);
    const int32_t h = memk::hostOpen("f");
    char buffer[256];
    LineOutcome o{};
    o.res = xbmReadLineWith(h, buffer, 256, &o.consumed, cpu);
    if (o.res == RES_OK) o.text = buffer;
    o.position = memk::position(h);
    return o;
}

class CpuPaths : public ::testing::Test {
  protected:
    void SetUp() override {
        if ((xbmCpuFeatures() & XBM_CPU_SSE2) == 0) GTEST_SKIP() << "no SSE2 here";
    }
};

// A text of printable bytes with one byte put at every place from 0 to 70,
// so that it falls at each offset of a 16-byte block, before and after the
// block loop stops.
TEST_F(CpuPaths, LinesAgreeWhereverTheSpecialByteFalls) {
    const char specials[] = {'\n', '\r', '\t', '\x7f', '\x80', '\xff', '\0', '\x1f', ','};
    for (char special : specials) {
        for (size_t at = 0; at <= 70; ++at) {
            for (size_t length : {at + 1, at + 5, size_t{300}}) {
                std::string bytes(length, 'a');
                for (size_t k = 7; k < length; k += 9)
                    bytes[k] = ','; // over-long lines are cut after a comma
                bytes[at] = special;
                SCOPED_TRACE(testing::Message() << "byte " << int(special) << " at " << at
                                                << " of " << length);
                const LineOutcome plain = readFirstLine(bytes, XBM_CPU_PLAIN);
                const LineOutcome wide = readFirstLine(bytes, XBM_CPU_SSE2);
                EXPECT_EQ(wide.res, plain.res);
                EXPECT_EQ(wide.consumed, plain.consumed);
                EXPECT_EQ(wide.text, plain.text);
                EXPECT_EQ(wide.position, plain.position);
            }
        }
    }
}

// Rows of a file in each common layout, rows ending inside lines and at
// their ends, both paths over the same bytes.
TEST_F(CpuPaths, RowsAgreeInEveryLayout) {
    struct Layout {
        const char* why;
        const char* type;
        const char* item;
        int perLine;
    };
    const Layout layouts[] = {
        {"X11 style", "char", " 0x%02x,", 12},
        {"spaced commas", "char", " 0x%02x ,", 36},
        {"16-bit", "short", " 0x%04x,", 8},
        {"tabs and CR", "char", "\t0x%02X,", 5},
        // Lines past the 255 bytes a read takes: cut after a comma, the next
        // item split across the cut.
        {"long spaced lines", "char", " 0x%02x ,", 1000},
        {"long 16-bit lines", "short", " 0x%04x ,", 1000},
        // Items taken two at a time, the second of a pair not in the first's
        // shape or with a character that is no digit.
        {"pairs broken by their second item", "char", " 0x%02x, 0x1 ,", 7},
        {"pairs broken by a digit", "char", " 0x%02x, 0xg1,", 6},
        {"16-bit pairs, a blank before the second comma", "short", " 0x%04x, 0x0102 ,", 5},
    };
    for (const Layout& l : layouts) {
        for (int width : {8, 24, 100}) {
            SCOPED_TRACE(testing::Message() << l.why << ", width " << width);
            std::string text = "#define i_width " + std::to_string(width) +
                               "\n#define i_height 9\nstatic " + l.type + " i_bits[] = {\n";
            const bool sixteen = strcmp(l.type, "short") == 0;
            const int rowLength = (width + 7) / 8;
            const int items = 9 * (sixteen ? (rowLength + 1) / 2 : rowLength);
            for (int k = 0; k < items; ++k) {
                char piece[16];
                snprintf(piece, sizeof piece, l.item, (k * 2654435761u >> 7) & (sixteen ? 0xFFFF : 0xFF));
                text += piece;
                if ((k + 1) % l.perLine == 0) text += strcmp(l.why, "tabs and CR") == 0 ? "\r\n" : "\n";
            }
            text += "};\n";
            std::vector<uint8_t> rows[2];
            std::vector<int32_t> answers[2];
            for (int path = 0; path < 2; ++path) {
                memk::reset();
                memk::putFile("f", text);
                const int32_t h = memk::hostOpen("f");
                XbmHeader header;
                ASSERT_EQ(xbmScanHeader(h, &header), RES_OK);
                ASSERT_GE(krnSeek(h, header.dataOffset, KRN_SEEK_START), 0);
                std::vector<uint8_t> row(static_cast<size_t>(rowLength));
                for (int r = 0; r < 10; ++r) {
                    answers[path].push_back(xbmDecodeRowWith(
                        h, &header, row.data(), static_cast<uint32_t>(rowLength),
                        header.elementKind, path == 0 ? XBM_CPU_PLAIN : XBM_CPU_SSE2));
                    rows[path].insert(rows[path].end(), row.begin(), row.end());
                    answers[path].push_back(memk::position(h));
                }
            }
            EXPECT_EQ(answers[1], answers[0]);
            EXPECT_EQ(rows[1], rows[0]);
        }
    }
}

// The writer's wide stores against its plain ones: rows of every length
// around the 146 items a chunk holds, plain and inverted, last and not.
TEST_F(CpuPaths, RowsWrittenAlike) {
    std::vector<uint8_t> bytes(600);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(i * 2654435761u >> 11);
    for (uint32_t k : {0u, 1u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 145u, 146u, 147u, 291u, 292u, 293u,
                       600u}) {
        for (uint32_t invert : {0u, 1u}) {
            for (uint32_t last : {0u, 1u}) {
                SCOPED_TRACE(testing::Message() << k << " bytes, invert " << invert << ", last "
                                                << last);
                std::string text[2];
                std::vector<int32_t> sizes[2];
                for (int path = 0; path < 2; ++path) {
                    memk::reset();
                    memk::putFile("w", "");
                    const int32_t h = memk::hostOpen("w");
                    XbmHeader header{};
                    header.identifier = "w";
                    header.width = static_cast<int32_t>(8 * k);
                    header.invert = invert;
                    memk::clearCalls();
                    ASSERT_EQ(xbmWriteRowWith(h, &header, bytes.data(), k, last,
                                              path == 0 ? XBM_CPU_PLAIN : XBM_CPU_SSE2),
                              RES_OK);
                    for (const memk::Call& c : memk::calls())
                        if (c.op == memk::Op::Write) sizes[path].push_back(c.a);
                    memk::hostClose(h);
                    text[path] = memk::fileBytes("w");
                }
                EXPECT_EQ(text[1], text[0]);
                EXPECT_EQ(sizes[1], sizes[0]);
            }
        }
    }
}

} // namespace
