// fltSave: the callbacks' contract, the row order, the inversion, the
// identifier, and what the file holds after every kind of failure.
#include <gtest/gtest.h>

#include "entry/entry.h"
#include "memory_kernel.h"
#include "test_host.h"

namespace {

const char* const EXAMPLE = XBM_EXAMPLE_113;
// Stops at the blank after the brace. The line break comes with the first row's text, so the cases
// below add it themselves.
const char HEADER_ONLY[] = "#define img_width 10 \n"
                           "#define img_height 2 \n"
                           "static unsigned char img_bits[] = { ";

// Ten pixels need two bytes a row, and the low six bits of the second byte lie past the width. The
// file holds each byte with its bits reversed: 0xC0 (11000000) is written as 0x03 and 0x80 as
// 0x01.
SaveScript example() {
    SaveScript s;
    s.width = 10;
    s.height = 2;
    s.rows = {{0xFF, 0xC0}, {0x80, 0x40}};
    return s;
}

// TearDown also runs when an ASSERT has ended a test early, so a handle left open on a failure
// path is still reported.
class Save : public ::testing::Test {
  protected:
    void SetUp() override { memk::reset(); }
    void TearDown() override { EXPECT_EQ(memk::openHandles(), 0) << "the file is closed"; }
};

// Inversion comes before bit reversal and covers the bits past the width too: 0xC0 becomes 0x3F,
// written as 0xfc. In the descending case row 1 is fetched and written first, and the bytes within
// a row keep their order.
TEST_F(Save, TheExampleAndItsVariants) {
    const struct {
        const char* why;
        uint32_t sourceView;
        uint8_t colourByte;
        std::string file;
        // Row indexes in the order the save asked for them, which is also their order in the file.
        std::vector<int32_t> order;
    } cases[] = {
        {"ascending", 0, 255, EXAMPLE, {0, 1}},
        {"threshold 127 does not invert", 0, 127, EXAMPLE, {0, 1}},
        {"126 inverts",
         0,
         126,
         std::string(HEADER_ONLY) + "\n 0x00 , 0xfc ,\n 0xfe , 0xfd }; \n",
         {0, 1}},
        {"descending",
         2,
         255,
         std::string(HEADER_ONLY) + "\n 0x01 , 0x02 ,\n 0xff , 0x03 }; \n",
         {1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        memk::reset();
        SaveScript s = example();
        s.sourceViewCode = c.sourceView;
        s.colourByte = c.colourByte;
        const SaveRun run = runSave(s);
        ASSERT_EQ(run.res, RES_OK);
        EXPECT_EQ(run.file, c.file);
        EXPECT_EQ(run.fetched, c.order);
        EXPECT_EQ(run.prepares, 1);
        EXPECT_EQ(run.releases, 1);
    }
    const auto calls = memk::calls();
    // Front() on an empty list is undefined, so the test must stop here if no call was recorded.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().op, memk::Op::Open);
    EXPECT_EQ(calls.front().handle, 0x8302);
    EXPECT_EQ(calls.front().a, 0x80);
}

TEST_F(Save, RowCountsAndShapes) {
    {
        SaveScript s;
        s.width = 16;
        s.height = 8;
        // The row count then follows the width: 16 rows are fetched although the height is 8. The
        // two defines still give the width and height unchanged.
        s.preparedViewCode = 4; // rows run along the width
        for (int r = 0; r < 16; ++r)
            s.rows.push_back({static_cast<uint8_t>(r), 0});
        const SaveRun run = runSave(s);
        ASSERT_EQ(run.res, RES_OK);
        EXPECT_EQ(run.fetched.size(), 16u);
        EXPECT_EQ(run.file.substr(0, 44), "#define img_width 16 \n#define img_height 8 \n");
        // The header takes 80 bytes: 22 for each define and 36 for the array's opening. A row is a
        // line break and two values of seven characters, 15 in all. The closing text of four
        // characters takes the place of the last comma, which adds 3.
        EXPECT_EQ(run.file.size(), 80u + 16u * 15u + 3u);
    }
    {
        SaveScript s;
        s.width = 0;
        s.height = 3;
        // A row without bytes is just its line break. The closing text replaces the last character
        // of the last row, here that line break, so three rows leave two line breaks before the
        // brace.
        s.rows = {{}, {}, {}};
        const SaveRun run = runSave(s);
        ASSERT_EQ(run.res, RES_OK);
        EXPECT_EQ(run.file, "#define img_width 0 \n#define img_height 3 \n"
                            "static unsigned char img_bits[] = { \n\n}; \n");
    }
    {
        SaveScript s;
        s.width = 10;
        // With no row to fetch the save still succeeds, but the closing brace is not written
        // either: the file ends with the header.
        s.height = 0;
        const SaveRun run = runSave(s);
        ASSERT_EQ(run.res, RES_OK);
        EXPECT_EQ(run.file, "#define img_width 10 \n#define img_height 0 \n"
                            "static unsigned char img_bits[] = { ");
        EXPECT_TRUE(run.fetched.empty());
    }
}

// The prepares column shows how far each save gets. A wrong bit depth is refused before the
// preparation callback, the other cases only after it, and every one before the file is opened, so
// old contents survive.
TEST_F(Save, Refusals) {
    const struct {
        const char* why;
        int32_t bits;
        int32_t width, height;
        int32_t prepareAnswer;
        bool storesNothing;
        int32_t res;
        int32_t prepares;
        // The default lets the other cases leave this last field out.
        bool noRowBuffer = false;
    } cases[] = {
        {"8 bits", 8, 10, 2, RES_OK, false, RES_BAD_BIT_DEPTH, 0},
        {"0 bits", 0, 10, 2, RES_OK, false, RES_BAD_BIT_DEPTH, 0},
        {"24 bits", 24, 10, 2, RES_OK, false, RES_BAD_BIT_DEPTH, 0},
        {"preparation fails", 1, 10, 2, -100, true, -100, 1},
        {"nothing prepared yet RES_OK", 1, 10, 2, RES_OK, true, RES_BAD_BUFFER, 1},
        {"negative width", 1, -1, 2, RES_OK, false, RES_BAD_BUFFER, 1},
        {"negative height", 1, 10, -2, RES_OK, false, RES_BAD_BUFFER, 1},
        {"RES_OK without a row buffer", 1, 10, 2, RES_OK, false, RES_BAD_BUFFER, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        for (const bool existing : {false, true}) {
            memk::reset();
            SaveScript s = example();
            s.bitsPerPixel = c.bits;
            s.width = c.width;
            s.height = c.height;
            s.prepareAnswer = c.prepareAnswer;
            s.prepareStoresNothing = c.storesNothing;
            s.prepareGivesNoRowBuffer = c.noRowBuffer;
            const SaveRun run = runSave(s, "old contents", existing);
            EXPECT_EQ(run.res, c.res);
            EXPECT_EQ(run.prepares, c.prepares);
            // Each preparation is paired with one release, even when the preparation itself failed
            // or stored nothing. In the latter case the release callback is handed nulls.
            EXPECT_EQ(run.releases, c.prepares);
            if (c.storesNothing) EXPECT_TRUE(run.releasedNulls);
            EXPECT_EQ(run.fileExists, existing) << "no file is created";
            if (existing) EXPECT_EQ(run.file, "old contents") << "nor emptied";
            EXPECT_EQ(memk::countOf(memk::Op::Open), 0);
        }
    }
    // No file name: nothing is called and nothing touched.
    FltSaveRequest request;
    // Zeroing leaves the file name null. The bit depth is then set to a supported one, so that the
    // answer can only be about the name.
    memset(&request, 0, sizeof request);
    request.bitsPerPixel = 1;
    EXPECT_EQ(fltSave(&request), RES_NO_FILE_NAME);
    EXPECT_TRUE(memk::calls().empty());
}

TEST_F(Save, FailuresOnTheWay) {
    const struct {
        const char* why;
        memk::Faults faults;
        // Counted from 0, with -1 for no failure. The failing fetch is recorded as well, so order
        // 2 gives three fetches but only two rows in the file.
        int32_t fetchFailOrder;
        int32_t res;
        std::string file;
        size_t fetches;
    } cases[] = {
        {"open fails", {1, 0, 0, 0, 0}, -1, RES_OPEN_FAILED, "", 0},
        {"short header write",
         {0, 0, 0, 1, 0},
         -1,
         RES_SHORT_WRITE,
         "#define img_width 10 \n#define img_height 4 \nstatic unsigned char img_bits[] = {",
         0},
        {"third fetch fails",
         {},
         2,
         -200,
         "#define img_width 10 \n#define img_height 4 \nstatic unsigned char img_bits[] = { \n"
         " 0xff , 0x03 ,\n 0x01 , 0x02 ,",
         3},
        {"a row write fails",
         {0, 0, 0, 0, 3},
         -1,
         RES_SHORT_WRITE,
         "#define img_width 10 \n#define img_height 4 \nstatic unsigned char img_bits[] = { \n"
         " 0xff , 0x03 ,",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        memk::reset();
        memk::setFaults(c.faults);
        SaveScript s = example();
        // Four rows keep the failing one from being the last. The rows before it therefore end in
        // a comma, and no closing text follows them.
        s.height = 4;
        s.rows = {{0xFF, 0xC0}, {0x80, 0x40}, {0, 0}, {0, 0}};
        s.fetchFailOrder = c.fetchFailOrder;
        s.fetchFailCode = -200;
        const SaveRun run = runSave(s);
        EXPECT_EQ(run.res, c.res);
        EXPECT_EQ(run.file, c.file);
        EXPECT_EQ(run.fetched.size(), c.fetches);
        // Preparation comes before the open, so even a failed open has one preparation to release.
        EXPECT_EQ(run.prepares, 1);
        EXPECT_EQ(run.releases, 1);
    }
}

TEST_F(Save, StateSetByThePreparationReachesEveryFetch) {
    SaveScript s = example();
    s.setState42 = true;
    const SaveRun run = runSave(s);
    ASSERT_EQ(run.res, RES_OK);
    // One entry for each of the two rows: the value must last from one fetch to the next, not just
    // reach the first.
    EXPECT_EQ(run.fetchStates, (std::vector<uint32_t>{42, 42}));
}

// Only a backslash ends a folder; a slash, a colon and a hyphen stay in the name. Dots, blanks,
// control characters and bytes above ASCII each become one underscore, so the two bytes of an
// accented letter and the dot after it give three.
TEST(Identifier, FromPath) {
    const struct {
        const char* path;
        std::string identifier;
    } cases[] = {
        {"E:\\images\\my logo.xbm", "my_logo_xbm"},
        {"chart.old.xbm", "chart_old_xbm"},
        {"D:pic.xbm", "D:pic_xbm"},
        {"out/x.xbm", "out/x_xbm"},
        {"E:\\out\\img", "img"},
        {"x\\a b.c.xbm", "a_b_c_xbm"},
        {"caf\xc3\xa9.xbm", "caf___xbm"},
        {"tab\there\x7f.xbm", "tab_here__xbm"},
        {"dir\\", ""},
        {"a-b:c/d.xbm", "a-b:c/d_xbm"},
    };
    for (const auto& c : cases) {
        char identifier[XBM_IDENTIFIER_CAPACITY];
        // A nonzero fill makes sure the terminator read below was put there by the call, even for
        // the empty name.
        memset(identifier, 0x55, sizeof identifier);
        xbmIdentifierFromPath(c.path, identifier);
        EXPECT_EQ(std::string(identifier), c.identifier) << c.path;
    }
    // Long components are shortened to 222 characters; the buffer never overflows.
    char identifier[XBM_IDENTIFIER_CAPACITY + 1];
    // This byte lies just past the capacity the function may use, so a write one too far changes
    // it.
    identifier[XBM_IDENTIFIER_CAPACITY] = 0x77;
    const std::string longName = "C:\\" + std::string(1000, 'n') + ".xbm";
    xbmIdentifierFromPath(longName.c_str(), identifier);
    // The cut counts from the start of the name, so the extension is lost with the rest.
    EXPECT_EQ(std::string(identifier), std::string(222, 'n'));
    EXPECT_EQ(identifier[XBM_IDENTIFIER_CAPACITY], 0x77);
}

TEST_F(Save, NamesTheModuleWritesReadBack) {
    for (const char* name : {"caf\xc3\xa9.xbm", "tab\there.xbm", "my logo.xbm"}) {
        SCOPED_TRACE(name);
        memk::reset();
        SaveScript s = example();
        s.fileName = name;
        const SaveRun saved = runSave(s);
        ASSERT_EQ(saved.res, RES_OK);
        const InfoRun info = runInfo(saved.file);
        EXPECT_EQ(info.res, RES_OK);
        const LoadRun loaded = runLoad(saved.file, 10, 2);
        ASSERT_EQ(loaded.res, RES_OK);
        // The load undoes the bit reversal: the second row was written as 0x01 and 0x02 and comes
        // back as it was given.
        EXPECT_EQ(loaded.rows[1].bytes, (Bytes{0x80, 0x40}));
    }
}

} // namespace
