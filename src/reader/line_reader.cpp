#include "host/kernel.h"
#include "reader/char_class.h"
#include "reader/reader.h"
#include "xbmfilter.h"

int32_t xbmReadLine(int32_t handle, char* buffer, int32_t capacity, int32_t* consumed) {
    if (capacity < 2) return RES_BAD_BUFFER;
    const int32_t blockSize = capacity - 1;
    // The last byte stays NUL, so the buffer holds terminated text whatever the read delivers.
    buffer[blockSize] = '\0';

    const int32_t readStart = krnSeek(handle, 0, KRN_SEEK_CURRENT);
    if (readStart < 0) return RES_SEEK_FAILED;

    const int32_t n = krnRead(handle, buffer, blockSize);
    if (n < 0) return RES_READ_FAILED;
    if (n == 0 || n > blockSize) return RES_BAD_TEXT;

    uint8_t* bytes = reinterpret_cast<uint8_t*>(buffer);
    bool textBegun = false;
    int32_t lineEnd = -1;
    int32_t lastComma = -1;
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t c = bytes[i];
        if (xbmIsLineEnd(c)) {
            if (textBegun) {
                bytes[i] = 0;
                lineEnd = i;
                break;
            }
            bytes[i] = ' '; // line ends before the text fold into its blank run
        } else if (c == 0x09) {
            bytes[i] = ' ';
        } else if (c == ' ') {
        } else if (xbmIsPrintable(c)) {
            textBegun = true;
            if (c == ',') lastComma = i;
        } else {
            return RES_BAD_TEXT;
        }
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
        if (lastComma < 0) return RES_BAD_TEXT;
        length = lastComma + 1;
        bytes[length] = 0;
        advance = length;
    }

    if (krnSeek(handle, readStart + advance, KRN_SEEK_START) < 0) return RES_SEEK_FAILED;
    *consumed = advance;
    return RES_OK;
}
