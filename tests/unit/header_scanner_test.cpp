// The header scan: defines, the declaration, the data offset, and the position it restores.
#include <gtest/gtest.h>

#include "memory_kernel.h"
#include "reader/reader.h"
#include "xbmfilter.h"

namespace {

// 41 bytes: 20 for the width line and 21 for the height line. D has to stay below it, since
// globals of one file are initialised in order and D is taken from this string.
const std::string DEFINES = "#define img_width 8\n#define img_height 8\n";
const int32_t D = static_cast<int32_t>(DEFINES.size());

// One file and what the scan must make of it. The defaults suit refused files, whose remaining
// fields are not compared; in an accepted one a dataOffset of -1 leaves the offset unchecked.
struct ScanCase {
    const char* why;
    std::string file;
    int32_t res;
    int32_t width = 0;
    int32_t height = 0;
    int kind = -1;
    int32_t dataOffset = -1;
};

// Scans from a handle standing at entry and checks that it is back there afterwards, on a refusal
// as much as on success. The check is an EXPECT because an ASSERT returns without a value, which a
// function returning int32_t cannot do. The kernel is not reset here, so callers do that first.
int32_t scan(const std::string& file, XbmHeader* header, int32_t entry = 0) {
    memk::putFile("f", file);
    const int32_t h = memk::hostOpen("f");
    krnSeek(h, entry, 0);
    const int32_t res = xbmScanHeader(h, header);
    EXPECT_EQ(memk::position(h), entry) << "the scan puts the position back";
    memk::hostClose(h);
    return res;
}

TEST(HeaderScanner, Cases) {
    // 26 bytes up to and including the brace, then 400 of values: too long for one read, but the
    // brace is in the first piece, so the data offset is still D + 26.
    std::string packedDecl = "static char img_bits[] = {";
    for (int i = 0; i < 80; ++i)
        packedDecl += "0x01,";
    // 301 bytes without a comma, so there is no place to cut the line and the file is refused.
    const std::string longComment = "/*" + std::string(298, 'c') + "\n";
    // The line can be cut after the comma at offset 227, while the brace at 292 lies past the 255
    // bytes of one read. The scan must find the brace in a later piece and still count from the
    // start of the file: the line has 294 bytes, so the data begins at D + 293.
    std::string cutBeforeBrace = "static char img_bits[] = /*" + std::string(200, 'x') + ",*/ " +
                                 std::string(60, 'y') + " {\n";
    // Data offsets point just past the brace. In the first case 18 and 19 bytes of defines and 24
    // of declaration make 61; the two carriage returns ahead of the brace make it 63 in the
    // second.
    const ScanCase cases[] = {
        {"LF lines", "#define a_width 8\n#define a_height 8\nstatic char a_bits[] = {\n0,0};\n",
         RES_OK, 8, 8, XBM_ELEMENT_8, 61},
        {"CRLF lines",
         "#define a_width 8\r\n#define a_height 8\r\nstatic char a_bits[] = {\r\n0};\r\n", RES_OK,
         8, 8, XBM_ELEMENT_8, 63},
        {"short array", DEFINES + "static unsigned short img_bits[] = {", RES_OK, 8, 8,
         XBM_ELEMENT_16, D + 36},
        {"'short' anywhere in the line wins",
         "#define shortcut_width 8\n#define shortcut_height 8\nstatic char shortcut_bits[] = {",
         RES_OK, 8, 8, XBM_ELEMENT_16},
        {"octal width", "#define img_width 010\n#define img_height 1\nchar img_bits[] = {", RES_OK,
         8, 1, XBM_ELEMENT_8},
        {"hex width", "#define img_width 0x10\n#define img_height 1\nchar img_bits[] = {", RES_OK,
         16, 1, XBM_ELEMENT_8},
        {"comment after the value",
         "#define img_width 8 /* comment */\n#define img_height 1\nchar img_bits[] = {", RES_OK, 8,
         1, XBM_ELEMENT_8},
        {"value without digits", "#define img_width abc\n#define img_height 1\nchar img_bits[] = {",
         RES_NOT_XBM},
        {"no height", "#define img_width 8\nchar img_bits[] = {", RES_NOT_XBM},
        {"height 0", "#define img_width 8\n#define img_height 0\nchar img_bits[] = {", RES_NOT_XBM},
        {"negative width", "#define img_width -8\n#define img_height 1\nchar img_bits[] = {",
         RES_NOT_XBM},
        {"a later define of another name replaces the width",
         DEFINES + "#define other_width 16\nstatic char img_bits[] = {", RES_OK, 16, 8,
         XBM_ELEMENT_8},
        {"a first define of another name fixes the identifier",
         "#define VERSION_MAJOR 2\n" + DEFINES + "static char img_bits[] = {\n0};\n", RES_BAD_TEXT},
        {"a define without value is passed over",
         "#define foo_width\n" + DEFINES + "static char img_bits[] = {", RES_OK, 8, 8,
         XBM_ELEMENT_8},
        {"an empty identifier", "#define _width 8\n#define _height 2\nstatic char x_bits[] = {",
         RES_OK, 8, 2, XBM_ELEMENT_8},
        {"no blank after #define", "#defineimg_width 8\n#define img_height 8\nchar img_bits[]={",
         RES_OK, 8, 8, XBM_ELEMENT_8},
        {"a define whose name has no underscore is passed over",
         "#definet i\n" + DEFINES + "static char img_bits[] = {", RES_OK, 8, 8, XBM_ELEMENT_8},
        {"int array", DEFINES + "static int img_bits[] = {", RES_NOT_XBM},
        {"a comment naming the array is taken as the declaration",
         DEFINES + "/* img_bits below */\nstatic char img_bits[] = {", RES_NOT_XBM},
        {"brace on the next line", DEFINES + "static char img_bits[] =\n  {0};\n", RES_OK, 8, 8,
         XBM_ELEMENT_8, D + 28},
        {"declaration before the defines", "static char img_bits[] = {\n" + DEFINES, RES_BAD_TEXT},
        {"long comment without comma", DEFINES + longComment + "static char img_bits[] = {",
         RES_BAD_TEXT},
        {"empty file", "", RES_BAD_TEXT},
        {"blanks only", "   \n\n   ", RES_BAD_TEXT},
        {"brace never comes", DEFINES + "static char img_bits[] =\n", RES_BAD_TEXT},
        {"brace on a cut line", DEFINES + packedDecl + "\n", RES_OK, 8, 8, XBM_ELEMENT_8, D + 26},
        {"brace after a cut", DEFINES + cutBeforeBrace, RES_OK, 8, 8, XBM_ELEMENT_8,
         D + static_cast<int32_t>(cutBeforeBrace.size()) - 1},
        {"brace as the file's last byte", DEFINES + "static char img_bits[] = {", RES_OK, 8, 8,
         XBM_ELEMENT_8, D + 26},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.why);
        memk::reset();
        // Holds no set values yet, so the null identifier expected below, on refusals too, has to
        // come from the scan.
        XbmHeader header;
        const int32_t res = scan(c.file, &header);
        // A wrong result ends the whole test, later cases included, since the fields could not be
        // compared sensibly.
        ASSERT_EQ(res, c.res);
        EXPECT_EQ(header.identifier, nullptr);
        if (res != RES_OK) continue;
        EXPECT_EQ(header.width, c.width);
        EXPECT_EQ(header.height, c.height);
        EXPECT_EQ(header.elementKind, c.kind);
        EXPECT_EQ(header.invert, 0u);
        if (c.dataOffset >= 0) EXPECT_EQ(header.dataOffset, c.dataOffset);
    }
}

// Position 1024 falls among the 2000 blanks, past the defines and the brace, so a scan that began
// where the handle stands would meet no header. The expected offset is 41 + 26 = 67.
TEST(HeaderScanner, ReadsFromTheStartWhateverTheEntryPosition) {
    memk::reset();
    std::string file = DEFINES + "static char img_bits[] = {\n" + std::string(2000, ' ') + "};\n";
    XbmHeader header;
    ASSERT_EQ(scan(file, &header, 1024), RES_OK);
    EXPECT_EQ(header.dataOffset, D + 26);
}

// Makes one kernel call fail per case and expects the code for that kind of call. It does without
// scan(), whose own krnSeek would be counted as the first seek and whose position check cannot
// hold when the move back fails.
TEST(HeaderScanner, KernelFailures) {
    const std::string file = DEFINES + "static char img_bits[] = {\n0};\n";
    // The numbers follow the field order of memk::Faults: the second picks the failing read, the
    // third the failing seek. Seeks 9 and 10 come after those made while the header lines are
    // read, so changing the lines of this file, or how often the scanner seeks, shifts both.
    const struct {
        const char* why;
        memk::Faults faults;
        int32_t res;
    } cases[] = {
        {"learning the entry position", {0, 0, 1, 0, 0}, RES_SEEK_FAILED},
        {"the move to the start", {0, 0, 2, 0, 0}, RES_SEEK_FAILED},
        {"a line read", {0, 2, 0, 0, 0}, RES_READ_FAILED},
        {"learning the position after the brace", {0, 0, 9, 0, 0}, RES_SEEK_FAILED},
        {"the move back", {0, 0, 10, 0, 0}, RES_SEEK_FAILED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        memk::reset();
        memk::putFile("f", file);
        const int32_t h = memk::hostOpen("f");
        memk::setFaults(c.faults);
        XbmHeader header;
        EXPECT_EQ(xbmScanHeader(h, &header), c.res);
        EXPECT_EQ(header.identifier, nullptr);
    }
}

} // namespace
