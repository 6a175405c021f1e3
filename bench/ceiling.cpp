// The ceiling: the fastest decoder and encoder for these files that this
// project knows how to write, with the whole file in memory and no kernel
// between it and the disk. The benchmarks report every figure also as a
// fraction of it, so the distance to the limit stays in view.
//   ceiling decode IN.xbm OUT.pbm     8-bit or 16-bit arrays, any value style
//   ceiling encode IN.pbm OUT.xbm     the module's own text layout
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace {

// The whole file in one buffer of its own (no zero-filling first), with a
// zero byte past its end that stops every scan.
struct Whole {
    uint8_t* bytes = nullptr;
    size_t size = 0;
    ~Whole() { free(bytes); }
};

bool readWhole(const char* path, Whole* w) {
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0) return false;
    w->size = static_cast<size_t>(st.st_size);
    w->bytes = static_cast<uint8_t*>(malloc(w->size + 1));
    size_t got = 0;
    while (w->bytes != nullptr && got < w->size) {
        const ssize_t n = read(fd, w->bytes + got, w->size - got);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    close(fd);
    if (w->bytes == nullptr || got != w->size) return false;
    w->bytes[w->size] = 0;
    return true;
}

bool writeAll(const char* path, const uint8_t* p, size_t n) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return false;
    size_t put = 0;
    while (put < n) {
        const ssize_t k = write(fd, p + put, n - put);
        if (k <= 0) break;
        put += static_cast<size_t>(k);
    }
    return close(fd) == 0 && put == n;
}

struct Tables {
    uint8_t hex[256];     // 0-15, or 0xFF for no hex digit
    uint8_t reverse[256]; // bit order of a byte reversed
    Tables() {
        memset(hex, 0xFF, sizeof hex);
        for (int c = 0; c < 10; ++c)
            hex['0' + c] = static_cast<uint8_t>(c);
        for (int c = 0; c < 6; ++c)
            hex['a' + c] = hex['A' + c] = static_cast<uint8_t>(10 + c);
        for (int v = 0; v < 256; ++v) {
            int r = 0;
            for (int b = 0; b < 8; ++b)
                r |= ((v >> b) & 1) << (7 - b);
            reverse[v] = static_cast<uint8_t>(r);
        }
    }
};
const Tables T;

long defineValue(const char* text, const char* suffix) {
    const char* p = strstr(text, suffix);
    return p != nullptr ? strtol(p + strlen(suffix), nullptr, 0) : -1;
}

int decode(const char* in, const char* out) {
    Whole text;
    if (!readWhole(in, &text)) return 1;
    const char* s = reinterpret_cast<const char*>(text.bytes);
    const long width = defineValue(s, "_width");
    const long height = defineValue(s, "_height");
    const char* brace = strchr(s, '{');
    if (width <= 0 || height <= 0 || brace == nullptr) return 1;
    const std::string declaration(s, brace);
    const bool wide = declaration.find("short") != std::string::npos;
    const size_t rowBytes = static_cast<size_t>(width + 7) / 8;
    const size_t itemsPerRow = wide ? (rowBytes + 1) / 2 : rowBytes;
    const size_t items = itemsPerRow * static_cast<size_t>(height);

    char header[64];
    const int h = snprintf(header, sizeof header, "P4\n%ld %ld\n", width, height);
    Whole pbm;
    pbm.bytes = static_cast<uint8_t*>(
        malloc(static_cast<size_t>(h) + rowBytes * static_cast<size_t>(height) + 2));
    if (pbm.bytes == nullptr) return 1;
    memcpy(pbm.bytes, header, static_cast<size_t>(h));
    uint8_t* o = pbm.bytes + h;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(brace + 1);
    size_t inRow = 0;
    for (size_t n = 0; n < items; ++n) {
        // To the next value: hex items are taken whole, others by strtoul.
        while (*p != 0 && (*p < '0' || *p > '9'))
            ++p;
        if (*p == 0) return 1;
        uint32_t v;
        if (p[0] == '0' && p[1] == 'x' && T.hex[p[2]] < 16 && T.hex[p[3]] < 16 &&
            T.hex[p[4]] == 0xFF) {
            v = static_cast<uint32_t>(T.hex[p[2]] << 4 | T.hex[p[3]]);
            p += 4;
        } else if (p[0] == '0' && (p[1] | 0x20) == 'x') {
            p += 2;
            v = 0;
            uint8_t d;
            while ((d = T.hex[*p]) != 0xFF) {
                v = v << 4 | d;
                ++p;
            }
        } else {
            char* end;
            v = static_cast<uint32_t>(strtoul(reinterpret_cast<const char*>(p), &end, 0));
            p = reinterpret_cast<const uint8_t*>(end);
        }
        if (wide) {
            *o++ = T.reverse[v & 0xFF];
            if (2 * inRow + 1 < rowBytes) *o++ = T.reverse[(v >> 8) & 0xFF];
        } else {
            *o++ = T.reverse[v & 0xFF];
        }
        if (++inRow == itemsPerRow) inRow = 0;
    }
    return writeAll(out, pbm.bytes, static_cast<size_t>(o - pbm.bytes)) ? 0 : 1;
}

int encode(const char* in, const char* out) {
    Whole pbm;
    if (!readWhole(in, &pbm)) return 1;
    long width = 0, height = 0;
    int used = 0;
    if (sscanf(reinterpret_cast<const char*>(pbm.bytes), "P4 %ld %ld%n", &width, &height, &used) !=
            2 ||
        width <= 0 || height <= 0)
        return 1;
    const uint8_t* rows = pbm.bytes + used + 1;
    const size_t count = static_cast<size_t>(width + 7) / 8 * static_cast<size_t>(height);
    // Items as the module writes them: "0xhh" joined by ", ", 12 to a line.
    char items[256][4];
    static const char DIGITS[] = "0123456789abcdef";
    for (int v = 0; v < 256; ++v) {
        const uint8_t r = T.reverse[v];
        items[v][0] = '0';
        items[v][1] = 'x';
        items[v][2] = DIGITS[r >> 4];
        items[v][3] = DIGITS[r & 15];
    }
    char header[160];
    const int h = snprintf(header, sizeof header,
                           "#define ceiling_width %ld \n#define ceiling_height %ld \n"
                           "static unsigned char ceiling_bits[] = { \n",
                           width, height);
    Whole text;
    text.bytes = static_cast<uint8_t*>(malloc(static_cast<size_t>(h) + count * 7 + 16));
    if (text.bytes == nullptr) return 1;
    memcpy(text.bytes, header, static_cast<size_t>(h));
    char* o = reinterpret_cast<char*>(text.bytes) + h;
    for (size_t i = 0; i < count; ++i) {
        if (i % 12 == 0) {
            memcpy(o, "   ", 3);
            o += 3;
        }
        memcpy(o, items[rows[i]], 4);
        o += 4;
        if (i + 1 < count) {
            if (i % 12 == 11) {
                memcpy(o, ", \n", 3);
                o += 3;
            } else {
                memcpy(o, ", ", 2);
                o += 2;
            }
        }
    }
    memcpy(o, " };\n", 4);
    o += 4;
    return writeAll(out, text.bytes, static_cast<size_t>(o - reinterpret_cast<char*>(text.bytes)))
               ? 0
               : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "decode") == 0) return decode(argv[2], argv[3]);
    if (argc == 4 && strcmp(argv[1], "encode") == 0) return encode(argv[2], argv[3]);
    fprintf(stderr, "usage: ceiling decode IN.xbm OUT.pbm | ceiling encode IN.pbm OUT.xbm\n");
    return 2;
}
