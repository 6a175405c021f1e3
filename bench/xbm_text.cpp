/*
 * Makes repeatable pseudo-random pictures and spells them as XBM text in three layouts. Pictures
 * are packed rows of (width + 7) / 8 bytes with the leftmost pixel in the highest bit, while XBM
 * puts it in the lowest, so each writer reverses every byte before printing it. The writers index
 * the rows without a check, so width and height must be those the rows were made with. Each
 * reserves or appends to one string and closes the array after the last value.
 */
#include "xbm_text.h"

#include <stdio.h>

namespace {

// Bit j moves to bit 7 - j: 0x01 becomes 0x80, and 0x06 becomes 0x60.
uint8_t reverse(uint8_t v) {
    uint8_t r = 0;
    for (int j = 0; j < 8; ++j)
        r = static_cast<uint8_t>(r | (((v >> j) & 1) << (7 - j)));
    return r;
}

std::string head(const char* id, int32_t width, int32_t height, const char* type) {
    char text[256];
    snprintf(text, sizeof text,
             "#define %s_width %d\n#define %s_height %d\nstatic %s %s_bits[] = {\n", id, width, id,
             height, type, id);
    return text;
}

} // namespace

std::vector<uint8_t> benchPixels(int32_t width, int32_t height, uint32_t seed) {
    std::vector<uint8_t> rows(static_cast<size_t>((width + 7) / 8) * static_cast<size_t>(height));
    for (uint8_t& b : rows) {
        // The same seed gives the same bytes on every run, as unsigned arithmetic wraps at 32
        // bits. The byte comes from bits 16 to 23 because the low bits of such a generator repeat
        // after short periods.
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return rows;
}

std::string benchModuleStyle(int32_t width, int32_t height, const std::vector<uint8_t>& rows) {
    static const char hex[] = "0123456789abcdef";
    std::string s = "#define b_width " + std::to_string(width) + " \n#define b_height " +
                    std::to_string(height) + " \nstatic unsigned char b_bits[] = { ";
    const size_t k = static_cast<size_t>((width + 7) / 8);
    s.reserve(s.size() + rows.size() * 7 + static_cast<size_t>(height) + 8);
    for (int32_t r = 0; r < height; ++r) {
        s += '\n';
        for (size_t i = 0; i < k; ++i) {
            const uint8_t v = reverse(rows[static_cast<size_t>(r) * k + i]);
            s += " 0x";
            s += hex[v >> 4];
            s += hex[v & 15];
            s += " ,";
        }
    }
    // Drops the comma after the last item, so the text ends in " 0xab }; ".
    s.pop_back();
    return s + "}; \n";
}

std::string benchX11Style(int32_t width, int32_t height, const std::vector<uint8_t>& rows) {
    std::string s = head("b", width, height, "unsigned char");
    s.reserve(s.size() + rows.size() * 6 + rows.size() / 12 * 4);
    char item[8];
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i % 12 == 0) s += "   ";
        snprintf(item, sizeof item, "0x%02x", reverse(rows[i]));
        s += item;
        // The last item is tested first, so a full final line of 12 ends in "};" and not in a
        // comma.
        s += i + 1 == rows.size() ? "};\n" : (i % 12 == 11 ? ",\n" : ", ");
    }
    return s;
}

std::string benchShortStyle(int32_t width, int32_t height, const std::vector<uint8_t>& rows) {
    std::string s = head("b", width, height, "short");
    const size_t k = static_cast<size_t>((width + 7) / 8);
    const size_t perRow = (k + 1) / 2;
    char item[8];
    size_t n = 0;
    const size_t total = perRow * static_cast<size_t>(height);
    for (int32_t r = 0; r < height; ++r) {
        for (size_t v = 0; v < perRow; ++v, ++n) {
            const size_t at = static_cast<size_t>(r) * k + 2 * v;
            const uint32_t lo = reverse(rows[at]);
            // The left byte is the low half: reversed bytes 0x01 and 0x80 print as 0x8001. With an
            // odd k, the row's last value has no second byte and its high half is 0.
            const uint32_t hi = 2 * v + 1 < k ? reverse(rows[at + 1]) : 0;
            // n runs on across rows, so lines hold 8 values whatever the row length.
            if (n % 8 == 0) s += "   ";
            snprintf(item, sizeof item, "0x%04x", (hi << 8) | lo);
            s += item;
            s += n + 1 == total ? "};\n" : (n % 8 == 7 ? ",\n" : ", ");
        }
    }
    return s;
}
