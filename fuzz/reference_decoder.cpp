/*
 * Turns comma-separated numbers in text into the bytes of one row. referenceDecodeRow asks
 * referenceReadLine for a line whenever the current one has no comma left, and each line read
 * leaves the handle just past what it consumed. A row that ends inside a line seeks back, so that
 * the next row starts at the first unread number.
 */
#include "reference_decoder.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>

#include "host/kernel.h"

namespace {

constexpr int32_t BLOCK = 255;

// strtol with base 0, as 32-bit values saturate; "0x" without a hex digit
// after it is no number.
int32_t parse(const char* text, const char** end) {
    const char* p = text;
    while (*p == ' ')
        ++p;
    const char* q = p;
    if (*q == '+' || *q == '-') ++q;
    // strtoll would read the 0 of such a prefix as a number; setting end to text reports none.
    if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X') &&
        !isxdigit(static_cast<unsigned char>(q[2]))) {
        *end = text;
        return 0;
    }
    char* e = nullptr;
    errno = 0;
    const long long v = strtoll(text, &e, 0);
    *end = e;
    // Saturation shows in the bytes: 0x80000000 becomes 0x7FFFFFFF, so its low byte is 0xFF and
    // not 0.
    if (v > 2147483647LL) return 2147483647;
    if (v < -2147483647LL - 1) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

// Mirrors the eight bits, so 0x01 becomes 0x80: XBM keeps the leftmost pixel in the lowest bit.
uint8_t reverse(uint32_t v) {
    uint8_t r = 0;
    for (int j = 0; j < 8; ++j)
        r = static_cast<uint8_t>(r | (((v >> j) & 1u) << (7 - j)));
    return r;
}

} // namespace

int32_t referenceReadLine(int32_t handle, char* buffer, int32_t* consumed) {
    // The buffer must hold 256 bytes, a full block and its terminator.
    buffer[BLOCK] = 0;
    const int32_t start = krnSeek(handle, 0, 1);
    if (start < 0) return -4;
    const int32_t n = krnRead(handle, buffer, BLOCK);
    if (n < 0) return -7;
    if (n == 0) return -37;
    bool begun = false;
    int32_t end = -1;
    for (int32_t i = 0; i < n && end < 0; ++i) {
        const unsigned char c = static_cast<unsigned char>(buffer[i]);
        // Line ends ahead of the first visible character become spaces, so blank lines are joined
        // to the line that follows.
        if (c == '\n' || c == '\r') {
            if (begun)
                end = i;
            else
                buffer[i] = ' ';
        } else if (c == '\t') {
            buffer[i] = ' ';
        } else if (c == ' ') {
        } else if (c >= 0x21 && c <= 0x7E) {
            begun = true;
        } else {
            return -37;
        }
    }
    int32_t length, advance;
    if (end >= 0) {
        length = end;
        advance = end + 1;
    } else if (n < BLOCK) {
        length = n;
        // Counts a line end that is not there, leaving the handle one past the text; the next read
        // then finds nothing and answers -37.
        advance = n + 1;
    } else {
        const char* comma = nullptr;
        for (int32_t i = 0; i < n; ++i) {
            if (buffer[i] == ',') comma = buffer + i;
        }
        if (comma == nullptr) return -37;
        // The comma stays in the text, so the decoder sees that the number before it is complete.
        length = static_cast<int32_t>(comma - buffer) + 1;
        advance = length; // reading resumes right after the comma
    }
    buffer[length] = 0;
    if (krnSeek(handle, start + advance, 0) < 0) return -4;
    *consumed = advance;
    return 1;
}

int32_t referenceDecodeRow(int32_t handle, uint8_t* row, uint32_t rowLength, bool sixteenBit) {
    memset(row, 0, rowLength);
    char line[256];
    int32_t consumed = 0;
    const char* cursor = nullptr;
    bool fresh = true, comma = false;
    uint32_t index = 0;
    while (index < rowLength) {
        if (fresh) {
            const int32_t res = referenceReadLine(handle, line, &consumed);
            if (res != 1) return res;
            fresh = false;
            cursor = line;
        }
        const char* end = nullptr;
        const uint32_t v = static_cast<uint32_t>(parse(cursor, &end));
        const bool number = end != cursor;
        if (number) {
            row[index] = reverse(v & 0xFF);
            // An odd rowLength drops the high byte of the last value. Otherwise 0x0102 gives 0x40,
            // then 0x80.
            if (sixteenBit && index + 1 < rowLength) row[index + 1] = reverse((v >> 8) & 0xFF);
        }
        // A piece that does not begin with a number, such as a declaration, is skipped up to its
        // comma and fills no byte.
        const char* c = strchr(cursor, ',');
        comma = c != nullptr;
        if (comma)
            cursor = c + 1;
        else
            fresh = true;
        if (number) index += sixteenBit ? 2 : 1;
    }
    // For "0x01,0x02,0x03" and a line end, consumed is 15. A row of one byte stops with the cursor
    // at 5, so the handle moves back by 10.
    if (comma && krnSeek(handle, static_cast<int32_t>(cursor - line) - consumed, 1) < 0) return -4;
    return 1;
}
