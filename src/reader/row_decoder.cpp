#include <string.h>

#include "host/kernel.h"
#include "reader/bit_reverse.h"
#include "reader/char_class.h"
#include "reader/hex_pairs.h"
#include "reader/line_reader_inline.h"
#include "reader/reader.h"
#include "reader/simd.h"
#include "xbmfilter.h"

namespace {

// The literals files hold nearly always: blanks, then "0x" and one to four hex
// digits, or a decimal number of one to four digits without a leading zero.
// None can overflow, so the value is what the general parser would give.
// Answers null, leaving the rest to the general parser, for anything else.
// A digit is looked at only after the one before it, so reading stops at the
// line's NUL.
inline const uint8_t* parseCommonLiteral(const uint8_t* p, uint32_t* value) {
    while (*p == ' ')
        ++p;
    if (p[0] == '0' && (p[1] | 0x20) == 'x') {
        p += 2;
        const uint32_t d0 = xbmDigitValue(p[0]);
        if (d0 >= 16) return nullptr;
        const uint32_t d1 = xbmDigitValue(p[1]);
        if (d1 >= 16) return *value = d0, p + 1;
        const uint32_t d2 = xbmDigitValue(p[2]);
        if (d2 >= 16) return *value = (d0 << 4) | d1, p + 2;
        const uint32_t d3 = xbmDigitValue(p[3]);
        if (d3 >= 16) return *value = (d0 << 8) | (d1 << 4) | d2, p + 3;
        if (xbmDigitValue(p[4]) < 16) return nullptr;
        return *value = (d0 << 12) | (d1 << 8) | (d2 << 4) | d3, p + 4;
    }
    if (p[0] < '1' || p[0] > '9') return nullptr;
    uint32_t v = static_cast<uint32_t>(p[0] - '0');
    for (int k = 1; k < 5; ++k) {
        const uint32_t d = xbmDigitValue(p[k]);
        if (d >= 10) return *value = v, p + k;
        v = v * 10u + d;
    }
    return nullptr;
}

inline uint32_t loadWord(const uint8_t* p) {
    uint32_t w;
    memcpy(&w, p, sizeof w);
    return w;
}

// " 0x" or " 0X" as the first three bytes of a little-endian word.
constexpr uint32_t ITEM_HEAD_MASK = 0x00DFFFFFu;
constexpr uint32_t ITEM_HEAD = 0x00583020u;
// The loads below may look up to 15 bytes past the line's NUL (the SSE2 step
// loads 16 bytes from an item's start): the line buffer holds 16 bytes past
// its capacity, and the 16 from the read's end on are cleared after every
// read, so that no load meets a byte that was never written, and no byte an
// earlier read left is taken for text.
constexpr int32_t LINE_PADDING = 16;

// One item in the shape writers give it: a blank, "0x", two hex digits for
// 8-bit values or four for 16-bit ones, and a comma right after or after one
// blank. The general steps find exactly this value and this comma. Stores the
// value's bytes, reversed, low byte first (the high one only when Whole), and
// answers the place after the comma, or null, storing nothing, for anything
// else. A byte past the line's NUL may be loaded (the buffer is padded for it)
// but decides nothing, since every test also needs the bytes before it to
// match, and the NUL never does. For 8-bit values, Spaced takes only an item
// whose comma follows a blank, and the other form only one whose comma
// follows the digits.
template <uint32_t Step, bool Spaced, bool Whole = true>
inline const uint8_t* writtenItem(const uint8_t* p, uint8_t* out) {
    if ((loadWord(p) & ITEM_HEAD_MASK) != ITEM_HEAD) return nullptr;
    const uint32_t first = XBM_HEX_PAIRS.high[p[3]] | XBM_HEX_PAIRS.low[p[4]];
    if (Step == 2) {
        const uint32_t second = XBM_HEX_PAIRS.high[p[5]] | XBM_HEX_PAIRS.low[p[6]];
        if (((first | second) & XBM_NOT_A_PAIR) != 0) return nullptr;
        const uint8_t* next = p + 8;
        if (p[7] != ',') {
            if (p[7] != ' ' || p[8] != ',') return nullptr;
            next = p + 9;
        }
        // The value's low byte is its second pair of digits.
        out[0] = static_cast<uint8_t>(second);
        if (Whole) out[1] = static_cast<uint8_t>(first);
        return next;
    }
    if ((first & XBM_NOT_A_PAIR) != 0) return nullptr;
    if (Spaced) {
        if (p[5] != ' ' || p[6] != ',') return nullptr;
    } else {
        if (p[5] != ',') return nullptr;
    }
    out[0] = static_cast<uint8_t>(first);
    return p + (Spaced ? 7 : 6);
}

// Takes items as long as writtenItem takes them: files keep to one form, and
// each loop then tests for it alone.
template <uint32_t Step, bool Spaced>
inline const uint8_t* takeWrittenItems(const uint8_t* p, uint8_t* row, uint32_t* index,
                                       uint32_t rowLength, uint32_t cpu) {
    // Pointers rather than an index: on i686 the loop then fits in registers.
    uint8_t* out = row + *index;
    uint8_t* const whole = out + (rowLength - *index) / Step * Step;
    if ((cpu & XBM_CPU_SSE2) != 0) {
        const uint32_t form = Step == 2 ? XBM_ITEMS_16 : Spaced ? XBM_ITEMS_8_SPACED : XBM_ITEMS_8;
        p = xbmTakeItemPairsSse2(p, &out, whole, form);
    }
    while (out < whole) {
        const uint8_t* next = writtenItem<Step, Spaced>(p, out);
        if (next == nullptr) break;
        p = next;
        out += Step;
    }
    if (Step == 2 && out == whole && out < row + rowLength) {
        // The row's odd last byte: the value's high byte falls past it, and
        // the index stops there too, as the general steps'.
        const uint8_t* next = writtenItem<Step, Spaced, false>(p, out);
        if (next != nullptr) {
            *index = rowLength + 1;
            return next;
        }
    }
    *index = static_cast<uint32_t>(out - row);
    return p;
}

// Takes items in the shape writers give them, in the form the last ones took
// and, where an item of the other 8-bit form stops them, in that one, for as
// long as either goes on. Such items hold only blanks, "0x", hex digits and a
// comma, so they can be taken from a line's bytes before its end is known.
inline const uint8_t* takeShapedItems(const uint8_t* p, uint8_t* row, uint32_t* index,
                                      uint32_t rowLength, uint32_t step, bool* spaced,
                                      uint32_t cpu) {
    if (step == 2) return takeWrittenItems<2, false>(p, row, index, rowLength, cpu);
    for (;;) {
        p = *spaced ? takeWrittenItems<1, true>(p, row, index, rowLength, cpu)
                    : takeWrittenItems<1, false>(p, row, index, rowLength, cpu);
        if (*index >= rowLength || (loadWord(p) & ITEM_HEAD_MASK) != ITEM_HEAD) return p;
        const uint8_t* from = p;
        *spaced = !*spaced;
        p = *spaced ? takeWrittenItems<1, true>(p, row, index, rowLength, cpu)
                    : takeWrittenItems<1, false>(p, row, index, rowLength, cpu);
        if (p == from) {
            // Neither form goes on here (a read may end inside an item):
            // the next line most likely keeps the form that went before.
            *spaced = !*spaced;
            return p;
        }
        if (*index >= rowLength) return p;
    }
}

// Takes whole "0x" items as long as they come in their usual shape: blanks,
// "0x" and one to four hex digits, blanks, a comma. For such an item the
// general steps find exactly this value and this comma, so the result is the
// same; anything else is left to them. Answers the place after the last comma
// taken.
inline const uint8_t* takeHexItems(const uint8_t* p, uint8_t* row, uint32_t* index,
                                   uint32_t rowLength, uint32_t step, bool* spaced,
                                   uint32_t cpu) {
    // Locals only: stores into the row may alias anything a pointer reaches.
    uint32_t i = *index;
    const uint8_t* digits = XBM_DIGITS.value;
    const uint8_t* reverse = XBM_REVERSE.reversed;
    while (i < rowLength) {
        p = takeShapedItems(p, row, &i, rowLength, step, spaced, cpu);
        // Most lines end right after their last item.
        if (i >= rowLength || *p == '\0') break;
        const uint8_t* q = p;
        while (*q == ' ')
            ++q;
        if (q[0] != '0' || (q[1] | 0x20) != 'x') break;
        uint32_t v = digits[q[2]];
        if (v >= 16) break;
        // Each digit is looked at only after the one before it was a digit.
        uint32_t d = digits[q[3]];
        if (d < 16) {
            v = (v << 4) | d;
            d = digits[q[4]];
            if (d < 16) {
                v = (v << 4) | d;
                d = digits[q[5]];
                if (d < 16) {
                    v = (v << 4) | d;
                    if (digits[q[6]] < 16) break; // five digits or more
                    q += 6;
                } else {
                    q += 5;
                }
            } else {
                q += 4;
            }
        } else {
            q += 3;
        }
        while (*q == ' ')
            ++q;
        if (*q != ',') break;
        row[i] = reverse[v & 0xFF];
        if (step == 2 && i + 1 < rowLength) row[i + 1] = reverse[v >> 8];
        i += step;
        p = q + 1;
    }
    *index = i;
    return p;
}

} // namespace

int32_t xbmDecodeRow(int32_t handle, const XbmHeader* header, uint8_t* row, uint32_t rowLength,
                     uint8_t elementKind) {
    return xbmDecodeRowWith(handle, header, row, rowLength, elementKind, XBM_CPU_PLAIN);
}

int32_t xbmDecodeRowWith(int32_t handle, const XbmHeader* header, uint8_t* row,
                         uint32_t rowLength, uint8_t elementKind, uint32_t cpu) {
    if (static_cast<uint32_t>(xbmRowLength(header->width)) != rowLength) return RES_BAD_BUFFER;
    memset(row, 0, rowLength);
    const uint32_t step = elementKind == XBM_ELEMENT_16 ? 2u : 1u;

    char line[XBM_LINE_CAPACITY + LINE_PADDING];
    uint8_t* const bytes = reinterpret_cast<uint8_t*>(line);
    constexpr int32_t BLOCK_SIZE = XBM_LINE_CAPACITY - 1;
    int32_t consumed = 0;
    const char* cursor = nullptr;
    bool freshLine = true;
    bool commaFound = false;
    bool spaced = true; // the form the last 8-bit items took; the module writes it
    uint32_t index = 0;
    uint32_t bits = 0;
    while (index < rowLength) {
        if (freshLine) {
            int32_t readStart = 0;
            int32_t n = 0;
            int32_t res = xbmLineFetch(handle, bytes, BLOCK_SIZE, &readStart, &n);
            if (res != RES_OK) return res;
            // A NUL right after the bytes read ends every run over them, and
            // the padding after it is written, so that no load meets a byte
            // that was never written.
            memset(bytes + n, 0, LINE_PADDING);
            int32_t at = 0;
            while (bytes[at] == ' ')
                ++at;
            const uint8_t* p;
            int32_t from;
            const uint32_t indexBefore = index;
            if (xbmIsPrintable(bytes[at])) {
                // Blanks before a literal count for nothing; one is left so
                // that the first item has the shape of the others. Items in
                // that shape are taken before the line's end is looked for,
                // and the look then starts after them.
                p = bytes + (at > 0 ? at - 1 : 0);
                const uint8_t* taken =
                    takeShapedItems(p, row, &index, rowLength, step, &spaced, cpu);
                if (taken != p) commaFound = true;
                p = taken;
                from = static_cast<int32_t>(p - bytes);
            } else {
                res = xbmLineLeading(bytes, n, &at);
                if (res != RES_OK) return res;
                p = bytes + (at > 0 ? at - 1 : 0);
                from = at;
            }
            res = xbmLineFinish(handle, bytes, BLOCK_SIZE, n, from, readStart, &consumed, cpu);
            if (res != RES_OK) {
                // A refused line gives the row nothing: the bytes its items
                // gave are 0 again, as before it was read.
                const uint32_t end = index < rowLength ? index : rowLength;
                memset(row + indexBefore, 0, end - indexBefore);
                return res;
            }
            cursor = reinterpret_cast<const char*>(p);
            if (index >= rowLength) break;
            if (*cursor == '\0') {
                // Most lines end right after their last item.
                commaFound = false;
                continue;
            }
            freshLine = false;
        }
        const char* fast = reinterpret_cast<const char*>(
            takeHexItems(reinterpret_cast<const uint8_t*>(cursor), row, &index, rowLength, step,
                         &spaced, cpu));
        if (fast != cursor) {
            cursor = fast;
            commaFound = true;
            if (index >= rowLength) break;
        }
        // Blanks to the end of the line hold no number and no comma: the
        // general steps would drop them and ask for a fresh line.
        const char* rest = cursor;
        while (*rest == ' ')
            ++rest;
        if (*rest == '\0') {
            freshLine = true;
            commaFound = false;
            continue;
        }
        const char* end = reinterpret_cast<const char*>(
            parseCommonLiteral(reinterpret_cast<const uint8_t*>(cursor), &bits));
        if (end == nullptr) bits = static_cast<uint32_t>(xbmParseInteger(cursor, &end));
        const bool isNumber = end != cursor;
        if (isNumber) {
            row[index] = xbmReverseBits(static_cast<uint8_t>(bits));
            if (step == 2 && index + 1 < rowLength) {
                row[index + 1] = xbmReverseBits(static_cast<uint8_t>(bits >> 8));
            }
        }
        // No literal holds a comma, so the first comma after the parse's end
        // is the first one after the entry; text before it that was not a
        // number is skipped with it.
        const char* comma = isNumber ? end : cursor;
        while (*comma != ',' && *comma != '\0')
            ++comma;
        commaFound = *comma == ',';
        if (commaFound) {
            cursor = comma + 1;
        } else {
            freshLine = true;
        }
        if (isNumber) index += step;
    }

    if (commaFound) {
        // Hand the rest of the line to the next row: character k of the line
        // stands at the current position - consumed + k, so this lands on the
        // first character after the comma that followed the row's last value.
        const int32_t back = static_cast<int32_t>(cursor - line) - consumed;
        if (krnSeek(handle, back, KRN_SEEK_CURRENT) < 0) return RES_SEEK_FAILED;
    }
    return RES_OK;
}
