/*
 * Serves a held block of bytes first, then whatever the stream still gives. Peeking at a file
 * fills that block from the stream, so later reads drain it before they touch the file again. A
 * memory source is the same block with no stream behind it.
 */
#include "base/byte_source.h"

#include <string.h>

void sourceOfFile(ByteSource* s, FILE* file) {
    s->file = file;
    s->bytes = nullptr;
    s->size = s->at = 0;
    s->failed = s->peeked = s->lastFromFile = false;
}

void sourceOfBytes(ByteSource* s, const uint8_t* bytes, size_t size) {
    s->file = nullptr;
    s->bytes = bytes;
    s->size = size;
    s->at = 0;
    s->failed = s->peeked = s->lastFromFile = false;
}

size_t sourcePeek(ByteSource* s, const uint8_t** start) {
    if (s->file != nullptr && !s->peeked) {
        // A stream cannot be rewound (a pipe), so its first bytes are kept
        // here and read from here first.
        const size_t n = fread(s->head, 1, sizeof s->head, s->file);
        // A short count alone is no failure: a 10-byte file gives n = 10 and simply ends.
        if (n < sizeof s->head && ferror(s->file) != 0) s->failed = true;
        s->bytes = s->head;
        s->size = n;
        s->at = 0;
    }
    s->peeked = true;
    *start = s->bytes + s->at;
    const size_t left = s->size - s->at;
    return left < SOURCE_PEEK_MOST ? left : SOURCE_PEEK_MOST;
}

size_t sourceRead(ByteSource* s, void* to, size_t n) {
    uint8_t* into = static_cast<uint8_t*>(to);
    const size_t held = s->size - s->at < n ? s->size - s->at : n;
    if (held > 0) memcpy(into, s->bytes + s->at, held);
    s->at += held;
    s->lastFromFile = false;
    // Without a stream, or after a failure, the held bytes are all there is.
    if (held == n || s->file == nullptr || s->failed) return held;
    const size_t got = fread(into + held, 1, n - held, s->file);
    if (got < n - held && ferror(s->file) != 0) s->failed = true;
    return held + got;
}

void sourceUnread(ByteSource* s, int c) {
    // A held byte is given back by stepping at back, so c matters only to the stream.
    if (s->lastFromFile) {
        ungetc(c, s->file);
    } else if (s->at > 0) {
        --s->at;
    }
}
