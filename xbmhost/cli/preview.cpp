/*
 * Draws a picture of one bit per pixel as text, each line of output showing two rows of square
 * cells. previewStart has to come first, as it picks the scale and clears the counters; previewRow
 * then takes the rows from the top, counts black pixels per cell and prints a line when both
 * halves are full. previewFinish prints what is left.
 */
#include "cli/preview.h"

#include <algorithm>

namespace {

// A cell counts as black when at least a quarter of its pixels are: thin
// lines survive the scaling.
bool cellSet(uint32_t count, int32_t scale) {
    // At scale 3 a cell needs 3 of its 9 pixels, since 2 * 4 is below 9.
    return count * 4 >= static_cast<uint32_t>(scale) * static_cast<uint32_t>(scale);
}

void flushBand(Preview* p) {
    static const char* const blocks[4] = {" ", "\xE2\x96\x80", "\xE2\x96\x84", "\xE2\x96\x88"};
    static const char* const ascii[4] = {" ", "\"", ",", "#"};
    for (int32_t c = 0; c < p->columns; ++c) {
        // Bit 0 is the upper cell and bit 1 the lower, so 3 picks the full block.
        const int k = (cellSet(p->upper[static_cast<size_t>(c)], p->scale) ? 1 : 0) |
                      (cellSet(p->lower[static_cast<size_t>(c)], p->scale) ? 2 : 0);
        fputs(p->ascii ? ascii[k] : blocks[k], p->out);
    }
    fputc('\n', p->out);
    std::fill(p->upper.begin(), p->upper.end(), 0u);
    std::fill(p->lower.begin(), p->lower.end(), 0u);
    p->bandRow = 0;
}

} // namespace

void previewStart(Preview* p, FILE* out, int32_t width, int32_t maxColumns, bool ascii) {
    p->out = out;
    p->ascii = ascii;
    p->width = width > 0 ? width : 0;
    if (maxColumns < 1) maxColumns = 1;
    // In 64 bits: a width and a column count near their limits overflow a sum.
    const int64_t wide = p->width;
    // Rounded up so that the picture fits: width 200 in 80 columns gives scale 3 and 67 columns.
    p->scale = static_cast<int32_t>(std::max<int64_t>(1, (wide + maxColumns - 1) / maxColumns));
    p->columns = static_cast<int32_t>((wide + p->scale - 1) / p->scale);
    p->bandRow = 0;
    p->upper.assign(static_cast<size_t>(p->columns), 0u);
    p->lower.assign(static_cast<size_t>(p->columns), 0u);
}

void previewRow(Preview* p, const uint8_t* row) {
    std::vector<uint32_t>& half = p->bandRow < p->scale ? p->upper : p->lower;
    for (int32_t x = 0; x < p->width; ++x) {
        // The leftmost pixel is the highest bit of its byte.
        if (row[x >> 3] & (0x80u >> (x & 7))) ++half[static_cast<size_t>(x / p->scale)];
    }
    if (++p->bandRow == 2 * p->scale) flushBand(p);
}

void previewFinish(Preview* p) {
    // Rows missing from the last band count as white.
    if (p->bandRow > 0) flushBand(p);
}
