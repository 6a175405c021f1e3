// A single-thread reference decoder and encoder for these files, with the
// whole file in memory (huge pages where granted) and no kernel between it
// and the disk. The benchmarks report every figure also as a fraction of its
// speed. It is not a ceiling: streaming through a kernel's buffers, the
// example host is faster than it on some cases.
//   reference decode IN.xbm OUT.pbm     8-bit or 16-bit arrays, any value style
//   reference encode IN.pbm OUT.xbm     the module's own text layout
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

bool writeAll(const char* path, const uint8_t* p, size_t n) {
    FILE* f = fopen(path, "wb");
    if (f == nullptr) return false;
    const bool ok = fwrite(p, 1, n, f) == n;
    return fclose(f) == 0 && ok;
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

// A buffer in huge pages where the system grants them: faulting in a file's
// worth of 4 KiB pages costs more than decoding it.
uint8_t* bigBuffer(size_t size) {
    const size_t huge = 2u << 20;
    const size_t length = (size + huge - 1) / huge * huge;
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    madvise(p, length, MADV_HUGEPAGE);
    return static_cast<uint8_t*>(p);
}

// The whole file mapped with its pages populated in one call (no copy, and
// no fault per page), with a zero byte past its end: only the last page is
// made writable (a private copy), or one page more is mapped when the size
// fills its last page.
const char* readWhole(const char* path, size_t* size) {
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return nullptr;
    struct stat st;
    if (fstat(fd, &st) != 0) return nullptr;
    *size = static_cast<size_t>(st.st_size);
    // Read-only, so that populating shares the cached pages rather than copying them.
    char* p = static_cast<char*>(
        mmap(nullptr, *size + 1, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0));
    close(fd);
    if (p == MAP_FAILED) return nullptr;
    char* lastPage = p + *size / 4096 * 4096;
    if (*size % 4096 == 0) {
        if (mmap(lastPage, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED,
                 -1, 0) == MAP_FAILED) {
            return nullptr;
        }
    } else if (mprotect(lastPage, 4096, PROT_READ | PROT_WRITE) != 0) {
        return nullptr;
    }
    p[*size] = 0;
    return static_cast<const char*>(p);
}

int decode(const char* in, const char* out) {
    size_t size = 0;
    const char* s = readWhole(in, &size);
    if (s == nullptr) return 1;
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
    uint8_t* pbm = bigBuffer(static_cast<size_t>(h) + rowBytes * static_cast<size_t>(height) + 2);
    if (pbm == nullptr) return 1;
    memcpy(pbm, header, static_cast<size_t>(h));
    uint8_t* o = pbm + h;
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
    return writeAll(out, pbm, static_cast<size_t>(o - pbm)) ? 0 : 1;
}

int encode(const char* in, const char* out) {
    size_t size = 0;
    const char* pbm = readWhole(in, &size);
    if (pbm == nullptr) return 1;
    long width = 0, height = 0;
    int used = 0;
    if (sscanf(pbm, "P4 %ld %ld%n", &width, &height, &used) != 2 || width <= 0 || height <= 0)
        return 1;
    const uint8_t* rows = reinterpret_cast<const uint8_t*>(pbm) + used + 1;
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
    const std::string head = "#define reference_width " + std::to_string(width) +
                             " \n#define reference_height " + std::to_string(height) +
                             " \nstatic unsigned char reference_bits[] = { \n";
    char* text = reinterpret_cast<char*>(bigBuffer(head.size() + count * 7 + 16));
    if (text == nullptr) return 1;
    memcpy(text, head.data(), head.size());
    char* o = text + head.size();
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
    return writeAll(out, reinterpret_cast<const uint8_t*>(text), static_cast<size_t>(o - text)) ? 0
                                                                                               : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && strcmp(argv[1], "decode") == 0) return decode(argv[2], argv[3]);
    if (argc == 4 && strcmp(argv[1], "encode") == 0) return encode(argv[2], argv[3]);
    fprintf(stderr, "usage: reference decode IN.xbm OUT.pbm | reference encode IN.pbm OUT.xbm\n");
    return 2;
}
