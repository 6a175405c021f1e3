#include <stdlib.h>

#include "entry/entry.h"
#include "host/kernel.h"
#include "reader/char_class.h"

namespace {

constexpr int32_t DXF_SAMPLE_SIZE = 1024;

struct Token {
    const uint8_t* start;
    int32_t length;
};

// Finds the next token at or after *cursor, never looking past end.
bool nextToken(const uint8_t** cursor, const uint8_t* end, Token* token) {
    const uint8_t* p = *cursor;
    while (p < end && xbmIsDxfSeparator(*p))
        ++p;
    if (p == end) return false;
    const uint8_t* start = p;
    while (p < end && !xbmIsDxfSeparator(*p))
        ++p;
    token->start = start;
    token->length = static_cast<int32_t>(p - start);
    *cursor = p;
    return true;
}

uint8_t lowerAscii(uint8_t c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<uint8_t>(c + 32) : c;
}

// Whole-token comparison, letters A to Z equal to a to z.
bool tokenIs(const Token& token, const char* word) {
    int32_t i = 0;
    for (; word[i] != '\0'; ++i) {
        if (i >= token.length) return false;
        if (lowerAscii(token.start[i]) != lowerAscii(static_cast<uint8_t>(word[i]))) return false;
    }
    return i == token.length;
}

} // namespace

int32_t xbmLooksLikeDxf(int32_t handle) {
    uint8_t* sample = static_cast<uint8_t*>(malloc(DXF_SAMPLE_SIZE));
    if (sample == nullptr) return RES_NO_MEMORY;

    // The guard only sniffs: a failed move or read leaves an empty sample.
    krnSeek(handle, 0, KRN_SEEK_START);
    int32_t delivered = krnRead(handle, sample, DXF_SAMPLE_SIZE);
    if (delivered < 0 || delivered > DXF_SAMPLE_SIZE) delivered = 0;

    // The sample text ends at its first NUL, and never past the bytes delivered.
    const uint8_t* end = sample;
    while (end < sample + delivered && *end != 0)
        ++end;

    const uint8_t* cursor = sample;
    Token first;
    Token second;
    bool isDxf = false;
    if (nextToken(&cursor, end, &first)) {
        if (tokenIs(first, "999")) {
            isDxf = true;
        } else if (tokenIs(first, "0")) {
            isDxf = nextToken(&cursor, end, &second) && tokenIs(second, "SECTION");
        }
    }
    free(sample);
    if (!isDxf) return RES_NOT_XBM;
    krnSeek(handle, 0, KRN_SEEK_START);
    return 1;
}
