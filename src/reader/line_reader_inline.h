// The line reader's steps, inline: the row decoder asks for a line every
// few dozen bytes, and a call of its own there costs as much as a blank run.
// The row decoder also runs them apart, so that it can take items from the
// bytes read before the line's end is looked for. xbmReadLineWith (reader.h)
// answers exactly what xbmReadLineInline answers.
#pragma once

#include <stdint.h>
#include <string.h>

#include "host/kernel.h"
#include "reader/char_class.h"
#include "reader/cpu_features.h"
#include "reader/simd.h"
#include "xbmfilter.h"

// The read of a line: where it starts, then up to blockSize bytes.
inline int32_t xbmLineFetch(int32_t handle, uint8_t* bytes, int32_t blockSize, int32_t* readStart,
                            int32_t* count) {
    *readStart = krnSeek(handle, 0, KRN_SEEK_CURRENT);
    if (*readStart < 0) return RES_SEEK_FAILED;
    const int32_t n = krnRead(handle, bytes, blockSize);
    if (n < 0) return RES_READ_FAILED;
    if (n == 0 || n > blockSize) return RES_BAD_TEXT;
    *count = n;
    return RES_OK;
}

// Before the text begins, blanks, tabs and line ends all become blanks.
// Moves *at, from a place with only blanks before it, to the text's first
// byte, or to n when the read holds no text.
inline int32_t xbmLineLeading(uint8_t* bytes, int32_t n, int32_t* at) {
    int32_t i = *at;
    // Blanks, by far the most common, first in a loop of their own.
    while (i < n && bytes[i] == ' ')
        ++i;
    for (; i < n; ++i) {
        const uint8_t c = bytes[i];
        if (xbmIsPrintable(c)) break;
        if (c == ' ') continue;
        if (c == 0x09 || xbmIsLineEnd(c)) {
            bytes[i] = ' ';
            continue;
        }
        return RES_BAD_TEXT;
    }
    *at = i;
    return RES_OK;
}

// The rest of a line read, from a place inside the text with nothing but
// blanks and printable bytes before it: ends the line at its line end (or
// cuts it), turns tabs into blanks, refuses other control bytes, and moves
// the position to where the next line starts.
inline int32_t xbmLineFinish(int32_t handle, uint8_t* bytes, int32_t blockSize, int32_t n,
                             int32_t from, int32_t readStart, int32_t* consumed, uint32_t cpu) {
    int32_t i = from;
    // Inside the text only line ends, tabs and refused bytes need a look.
    // Many bytes at a time first, unless the first is one already: a word
    // holds one when a byte is below 0x20 or above 0x7E.
    if (i < n && !XBM_SPECIAL.special[bytes[i]]) {
        if ((cpu & XBM_CPU_SSE2) != 0) {
            i = xbmSkipPlainTextSse2(bytes, i, n);
        } else {
            for (; i + 4 <= n; i += 4) {
                uint32_t w;
                memcpy(&w, bytes + i, sizeof w);
                const uint32_t below = (w - 0x20202020u) & ~w;
                const uint32_t above = (w + 0x01010101u) | w;
                if (((below | above) & 0x80808080u) != 0) break;
            }
        }
    }
    int32_t lineEnd = -1;
    for (; i < n; ++i) {
        const uint8_t c = bytes[i];
        if (!XBM_SPECIAL.special[c]) continue;
        if (xbmIsLineEnd(c)) {
            bytes[i] = 0;
            lineEnd = i;
            break;
        }
        if (c != 0x09) return RES_BAD_TEXT;
        bytes[i] = ' ';
    }

    int32_t length;
    int32_t advance;
    if (lineEnd >= 0) {
        length = lineEnd;
        advance = length + 1;
    } else if (n < blockSize) {
        bytes[n] = 0; // the data ended inside the line
        length = n;
        advance = length + 1;
    } else {
        // An over-long line is cut after its last comma; reading resumes right
        // after that comma so that a value following it directly is not lost.
        int32_t lastComma = n - 1;
        while (lastComma >= 0 && bytes[lastComma] != ',')
            --lastComma;
        if (lastComma < 0) return RES_BAD_TEXT;
        length = lastComma + 1;
        bytes[length] = 0;
        advance = length;
    }

    if (krnSeek(handle, readStart + advance, KRN_SEEK_START) < 0) return RES_SEEK_FAILED;
    *consumed = advance;
    return RES_OK;
}

inline int32_t xbmReadLineInline(int32_t handle, char* buffer, int32_t capacity, int32_t* consumed,
                                 uint32_t cpu) {
    if (capacity < 2) return RES_BAD_BUFFER;
    const int32_t blockSize = capacity - 1;
    // The last byte stays NUL, so the buffer holds terminated text whatever the read delivers.
    buffer[blockSize] = '\0';
    uint8_t* bytes = reinterpret_cast<uint8_t*>(buffer);
    int32_t readStart = 0;
    int32_t n = 0;
    int32_t res = xbmLineFetch(handle, bytes, blockSize, &readStart, &n);
    if (res != RES_OK) return res;
    int32_t i = 0;
    res = xbmLineLeading(bytes, n, &i);
    if (res != RES_OK) return res;
    return xbmLineFinish(handle, bytes, blockSize, n, i, readStart, consumed, cpu);
}
