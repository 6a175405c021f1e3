#include <string.h>

#include "host/kernel.h"
#include "reader/bit_reverse.h"
#include "reader/reader.h"
#include "xbmfilter.h"

int32_t xbmDecodeRow(int32_t handle, const XbmHeader* header, uint8_t* row, uint32_t rowLength,
                     uint8_t elementKind) {
    if (static_cast<uint32_t>(xbmRowLength(header->width)) != rowLength) return RES_BAD_BUFFER;
    memset(row, 0, rowLength);
    const uint32_t step = elementKind == XBM_ELEMENT_16 ? 2u : 1u;

    char line[XBM_LINE_CAPACITY];
    int32_t consumed = 0;
    const char* cursor = nullptr;
    bool freshLine = true;
    bool commaFound = false;
    uint32_t index = 0;
    while (index < rowLength) {
        if (freshLine) {
            const int32_t res = xbmReadLine(handle, line, XBM_LINE_CAPACITY, &consumed);
            if (res != RES_OK) return res;
            freshLine = false;
            cursor = line;
        }
        const char* end = nullptr;
        const int32_t value = xbmParseInteger(cursor, &end);
        const bool isNumber = end != cursor;
        if (isNumber) {
            const uint32_t bits = static_cast<uint32_t>(value);
            row[index] = xbmReverseBits(static_cast<uint8_t>(bits));
            if (step == 2 && index + 1 < rowLength) {
                row[index + 1] = xbmReverseBits(static_cast<uint8_t>(bits >> 8));
            }
        }
        // No literal holds a comma, so from where the parse began the first
        // comma is the one after this entry; text before it that was not a
        // number is skipped with it.
        const char* comma = strchr(cursor, ',');
        commaFound = comma != nullptr;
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
