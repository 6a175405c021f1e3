// Runs the module, loaded as a host loads it, over a fixed set of files that it
// makes itself, and prints every answer. The Linux and the Windows builds must
// print the same report, which is kept in tests/golden/conformance.txt.
#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#if defined(_WIN32)
#include <direct.h>
#define chdir _chdir
#define mkdir(p) _mkdir(p)
#else
#include <sys/stat.h>
#include <unistd.h>
#define mkdir(p) mkdir(p, 0755)
#endif

#include "host_session.h"
#include "result_text.h"
#include "../support/file_bytes.h"

namespace {

struct Sample {
    std::string name;
    std::string bytes;
};

// The type is pasted in as given, so "unsigned short" and "int" declarations come from the same
// helper. With eol "\r\n" all three lines end as a Windows editor would write them.
std::string defines(const char* id, int32_t width, int32_t height, const char* type,
                    const char* eol = "\n") {
    return std::string("#define ") + id + "_width " + std::to_string(width) + eol + "#define " +
           id + "_height " + std::to_string(height) + eol + "static " + type + " " + id +
           "_bits[] = {" + eol;
}

// Deterministic pixel values, the same on every platform.
uint32_t nextValue(uint32_t* state) {
    *state = *state * 1103515245u + 12345u;
    // The low 8 bits are dropped because, with a modulus of 2^32, the low bits of such a generator
    // repeat after very few steps. Callers get 16 bits and mask them down further.
    return (*state >> 8) & 0xFFFFu;
}

// The seed is taken by value, so each sample's pixels depend on its own arguments and not on the
// samples made before it. A perLine of 0 puts the whole list on one line; 32 values at 12 per line
// give lines of 12, 12 and 8.
std::string values(int count, const char* format, uint32_t mask, const char* separator, int perLine,
                   const char* eol, uint32_t seed) {
    std::string s;
    char item[32];
    for (int i = 0; i < count; ++i) {
        snprintf(item, sizeof item, format, nextValue(&seed) & mask);
        s += item;
        // The separator comes before the line break and is left out after the last value, so a
        // full line ends in the separator and the list ends without one.
        if (i + 1 < count) s += separator;
        if (perLine > 0 && (i + 1) % perLine == 0) s += eol;
    }
    return s + " };" + eol;
}

std::vector<Sample> makeSamples() {
    std::vector<Sample> s;
    s.push_back(
        {"lf.xbm", defines("lf", 16, 16, "char") + values(32, "0x%02x", 0xFF, ", ", 12, "\n", 1)});
    // 13 pixels take 2 bytes a row, with 3 bits left over; 9 rows make the 18 values.
    s.push_back({"crlf.xbm", defines("crlf", 13, 9, "unsigned char", "\r\n") +
                                 values(18, "0x%02X", 0xFF, ", ", 8, "\r\n", 2)});
    // A row of 24 pixels is 3 bytes but takes two 16-bit values, so 5 rows need 10 values and the
    // second value of each row has a byte to spare.
    s.push_back({"halfwords.xbm", defines("hw", 24, 5, "unsigned short") +
                                      values(10, "0x%04x", 0xFFFF, ", ", 6, "\n", 3)});
    // One byte a row still uses up a whole 16-bit value, hence 4 values for 4 rows.
    s.push_back({"halfwords-odd.xbm",
                 defines("odd", 8, 4, "short") + values(4, "0x%04x", 0xFFFF, ",", 0, "\n", 4)});
    s.push_back({"packed-hex.xbm",
                 defines("ph", 64, 40, "char") + values(320, "0x%02x", 0xFF, ",", 0, "\n", 5)});
    s.push_back({"packed-dec.xbm",
                 defines("pd", 40, 50, "char") + values(250, "%u", 0xFF, ",", 0, "\n", 6)});
    // 1200 pixels are 150 bytes a row, 900 values in all. Saved again, such a row is 150 * 7 =
    // 1050 characters, more than the writer's chunk of 1024, so the writer has to flush in the
    // middle of a row.
    s.push_back({"wide.xbm", defines("wide", 1200, 6, "unsigned char") +
                                 values(900, "0x%02x", 0xFF, ", ", 15, "\n", 7)});
    // The picture needs 8 bytes. The list mixes negative numbers, a value over one byte, leading
    // zeros, an empty item, a word, a bare 0x and a number beyond 32 bits, so the report pins down
    // how the reader treats each of them.
    s.push_back(
        {"odd-values.xbm", defines("ov", 32, 2, "char") +
                               "-1, 0x1FF, 010, 08,\n 255, ,word, 0x, 99999999999, -2, 7 };\n"});
    s.push_back(
        {"comment-header.xbm", "/* made by hand */\n" + defines("ch", 8, 3, "char") + "1,2,3};\n"});
    std::string big = defines("big", 8, 1000, "char");
    big += values(1000, "0x%02x", 0xFF, ", ", 12, "\n", 8);
    s.push_back({"big.xbm", big});
    // 16 x 4 pixels need 8 bytes; the 3 given run out in the second row.
    s.push_back({"too-few.xbm", defines("tf", 16, 4, "char") + "0x01, 0x02, 0x03 };\n"});
    s.push_back({"no-height.xbm", "#define nh_width 8\nstatic char nh_bits[] = {\n1};\n"});
    s.push_back({"int-array.xbm", defines("ia", 8, 1, "int") + "1};\n"});
    s.push_back({"dxf.dxf", "  0\nSECTION\n  2\nHEADER\n  0\nENDSEC\n  0\nEOF\n"});
    s.push_back({"comment.dxf", "999\nmade by a drawing program\n  0\nSECTION\n"});
    s.push_back({"text.txt", "Just some words, not an image.\n"});
    // The hex escape ends at the underscore, which is no hex digit, so the second identifier holds
    // one byte of value 1.
    s.push_back({"control-byte.xbm", "#define cb_width 8\n#define cb\x01_height 1\n"});
    s.push_back({"empty.xbm", ""});
    return s;
}

// Each byte is mixed in before the multiplication, which wraps modulo 2^64, so the order of the
// bytes matters. Empty input returns the starting value. The kept report holds these hashes, so a
// change to either constant changes every one of them.
uint64_t fnv1a(const uint8_t* p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

bool writeWhole(const char* path, const std::string& bytes) {
    FILE* f = fopen(path, "wb");
    if (f == nullptr) return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed after a short write too. Its result counts
    // because buffered bytes may reach the disk only then.
    return fclose(f) == 0 && ok;
}

std::string hex(const uint8_t* p, size_t n) {
    std::string s;
    char two[4];
    for (size_t i = 0; i < n; ++i) {
        snprintf(two, sizeof two, "%02x", p[i]);
        s += two;
    }
    return s;
}

// What a saved image loads back as: rows in file order, inverted when the
// colour information asked for it.
std::vector<uint8_t> expectedBack(const HostBitmap& image, const HostSaveOptions& options) {
    std::vector<uint8_t> bits = image.bits;
    const size_t length = static_cast<size_t>(hostRowLength(image.width));
    if (options.sourceViewCode != 0) {
        for (int32_t r = 0; r < image.height; ++r) {
            // The source is image.bits and not the copy being filled, so no row is read after it
            // was overwritten. With 3 rows, rows 0, 1, 2 take rows 2, 1, 0.
            memcpy(&bits[static_cast<size_t>(r) * length],
                   &image.bits[static_cast<size_t>(image.height - 1 - r) * length], length);
        }
    }
    // 126 inverts and 127 does not. Whole bytes are flipped, the unused bits at the end of a row
    // included, just as the writer's mask does.
    if (options.colourByte < 127) {
        for (uint8_t& b : bits)
            b = static_cast<uint8_t>(~b);
    }
    return bits;
}

// A sample that passes the query is loaded at the size the query gave, then saved in three
// variants, each of which is loaded again and compared. Each step prints its answer, failures
// included, so that a changed error code shows up in the report as well.
void report(FILE* out, const XbmModule* module, const Sample& sample) {
    FltFileInfo info;
    memset(&info, 0, sizeof info);
    // A start value that no file offset can have, so the report shows it if the query leaves the
    // position alone.
    int32_t position = -1;
    const char* name = sample.name.c_str();
    const int32_t res = hostQueryInfo(module, name, &info, &position);
    fprintf(out, "info %s: %s", name, xbmResultName(res));
    if (res == RES_OK) {
        fprintf(out, " format=%u size=%dx%d bits=%u imageSize=%u", info.formatNumber, info.width,
                info.height, info.bitsPerPixel, info.imageSize);
    }
    fprintf(out, " position=%d\n", position);
    if (res != RES_OK) {
        // The load decides alone, without the information query's DXF guard.
        HostBitmap image;
        // A failed query gives no usable size, so a single row of 8 pixels is asked for.
        const int32_t loaded = hostLoadImage(module, name, 8, 1, &image);
        fprintf(out, "load %s 8x1: %s\n", name, xbmResultName(loaded));
        return;
    }

    HostBitmap image;
    const int32_t loaded = hostLoadImage(module, name, info.width, info.height, &image);
    // The hex dump below is cut to the bytes present, since a load that failed may leave less than
    // one row.
    const size_t rowLength = static_cast<size_t>(hostRowLength(info.width));
    fprintf(out, "load %s: %s rows=%s first=%s hash=%016llx\n", name, xbmResultName(loaded),
            loaded == RES_OK ? "all" : "partial",
            hex(image.bits.data(), rowLength < image.bits.size() ? rowLength : image.bits.size())
                .c_str(),
            static_cast<unsigned long long>(fnv1a(image.bits.data(), image.bits.size())));
    // The saves need a complete picture; a partial one ends its report here.
    if (loaded != RES_OK) return;

    // The options are the view code and the colour byte: as is, rows reversed, and inverted with
    // 126, the highest value that still inverts.
    const struct {
        const char* suffix;
        HostSaveOptions options;
    } variants[] = {{"", {0, 255}}, {"-desc", {2, 255}}, {"-inv", {0, 126}}};
    for (const auto& v : variants) {
        // Saved in the work folder itself: a folder name before a slash would
        // become part of the identifier.
        const std::string saved = "copy-" + sample.name + v.suffix + ".xbm";
        const int32_t wrote = hostSaveImage(module, saved.c_str(), image, v.options);
        const std::string bytes = fileBytes(saved.c_str());
        fprintf(out, "save %s: %s bytes=%zu hash=%016llx", saved.c_str(), xbmResultName(wrote),
                bytes.size(),
                static_cast<unsigned long long>(
                    fnv1a(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
        HostBitmap back;
        const int32_t reread =
            hostLoadImage(module, saved.c_str(), image.width, image.height, &back);
        fprintf(out, " reload=%s as-saved=%s\n", xbmResultName(reread),
                back.bits == expectedBack(image, v.options) ? "yes" : "no");
    }
}

// The file the stand-in kernel opens for a name: a backslash separates folders.
std::string fileOpenedAs(const char* name) {
    std::string path = name;
    for (char& c : path) {
        if (c == '\\') c = '/';
    }
    return path;
}

// Saves one small picture under names that are awkward as identifiers or paths, and prints each
// file's whole text, so the report shows the identifier made from each name.
void saveCases(FILE* out, const XbmModule* module) {
    HostBitmap image;
    image.width = 10;
    image.height = 2;
    // Two bytes a row: 10 pixels reach into the top 2 bits of the second byte, and the 6 bits
    // below them are zero in both rows.
    image.bits = {0xFF, 0xC0, 0x80, 0x40};
    // The reader takes "short" anywhere in the declaration for 16-bit values,
    // so shortcut.xbm loads back as other pixels.
    const char* names[] = {"my logo.xbm", "chart.old.xbm", "saved\\backslash.xbm",
                           "missing-dir/x.xbm", "shortcut.xbm"};
    for (const char* name : names) {
        const int32_t res = hostSaveImage(module, name, image, HostSaveOptions());
        // A save that made no file reads as empty here and prints bytes=0. The folder missing-dir
        // is not created by this program.
        const std::string bytes = fileBytes(fileOpenedAs(name).c_str());
        HostBitmap back;
        const int32_t reread = hostLoadImage(module, name, image.width, image.height, &back);
        fprintf(out, "save %s: %s bytes=%zu reload=%s as-saved=%s\n%s", name, xbmResultName(res),
                bytes.size(), xbmResultName(reread), back.bits == image.bits ? "yes" : "no",
                bytes.c_str());
    }
}

// 0 when both reports agree line for line; otherwise the first difference.
int compareReports(const char* actualPath, const char* expectedPath) {
    const std::string actual = fileBytes(actualPath);
    const std::string expected = fileBytes(expectedPath);
    // A missing file reads as empty too, so this test must come before the comparison, or two
    // empty reports would pass as equal.
    if (expected.empty()) {
        fprintf(stderr, "no expected report at %s\n", expectedPath);
        return 1;
    }
    if (actual == expected) return 0;
    size_t at = 0, line = 1;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        if (actual[at] == '\n') ++line;
        ++at;
    }
    // The search starts before the differing byte, since that byte may itself be a line feed. With
    // "ab\n" against "abc\n" the difference is at 2, the search from 1 finds nothing and the line
    // starts at 0. Up to there both texts are the same, so one start serves both.
    const size_t a = actual.rfind('\n', at == 0 ? 0 : at - 1);
    const size_t start = a == std::string::npos ? 0 : a + 1;
    fprintf(stderr, "report differs from %s at line %zu:\n  got:      %s\n  expected: %s\n",
            expectedPath, line, actual.substr(start, actual.find('\n', start) - start).c_str(),
            expected.substr(start, expected.find('\n', start) - start).c_str());
    return 1;
}

} // namespace

// Exit code 2 means the run could not be set up, 1 that the reports differ, 0 that they agree or
// that no expected report was given.
int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        fprintf(stderr, "usage: %s MODULE WORK-DIR REPORT [EXPECTED-REPORT]\n", argv[0]);
        return 2;
    }
    XbmModule module;
    char error[512];
    // The module is opened before the change of folder, so a relative path to it counts from the
    // starting folder. Relative report paths count from the work folder, as they are opened after
    // the change.
    if (!xbmModuleOpen(argv[1], &module, error, sizeof error)) {
        fprintf(stderr, "%s\n", error);
        return 2;
    }
    // The result is ignored because the folder may be there from an earlier run; chdir decides
    // whether it can be used.
    mkdir(argv[2]);
    if (chdir(argv[2]) != 0) {
        fprintf(stderr, "cannot enter %s\n", argv[2]);
        return 2;
    }
    mkdir("saved");
    // A copy left by an earlier run would otherwise be read back as if this run's save had written
    // it.
    remove("saved/backslash.xbm");
    // Binary mode keeps line feeds as they are on Windows, which a byte-for-byte comparison of the
    // reports needs.
    FILE* out = fopen(argv[3], "wb");
    if (out == nullptr) {
        fprintf(stderr, "cannot write %s\n", argv[3]);
        return 2;
    }
    for (const Sample& sample : makeSamples()) {
        if (!writeWhole(sample.name.c_str(), sample.bytes)) {
            fprintf(stderr, "cannot write %s\n", sample.name.c_str());
            return 2;
        }
        report(out, &module, sample);
    }
    saveCases(out, &module);
    // The report must be closed before compareReports reads it, or its buffered end would be
    // missing.
    fclose(out);
    xbmModuleClose(&module);
    return argc == 5 ? compareReports(argv[3], argv[4]) : 0;
}
