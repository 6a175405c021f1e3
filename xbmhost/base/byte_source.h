// Where a reader's bytes come from: one small source of which a file (or
// standard input) and a buffer in memory are the two instances. A reader
// reads and looks at the first bytes through it alone, so the command line
// and the page read alike.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

// The most first bytes sourcePeek shows: what the table of signatures needs.
constexpr size_t SOURCE_PEEK_MOST = 32;

struct ByteSource {
    FILE* file = nullptr;           // null: the bytes alone
    const uint8_t* bytes = nullptr; // read before the file's: the buffer, or a file's peeked head
    size_t size = 0;
    size_t at = 0;
    bool lastFromFile = false; // where the byte sourceUnread gives back came from
    bool failed = false;       // a read failed (the end is no failure)
    bool peeked = false;
    uint8_t head[SOURCE_PEEK_MOST] = {};

    ByteSource() = default;
    // bytes may point into head: never copied.
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;
};

// A file or standard input from where it stands; the source does not close it.
void sourceOfFile(ByteSource* s, FILE* file);
// size bytes that stay in place while they are read.
void sourceOfBytes(ByteSource* s, const uint8_t* bytes, size_t size);

// Up to SOURCE_PEEK_MOST first bytes, left to be read: *start points at them.
// Only before anything is read.
size_t sourcePeek(ByteSource* s, const uint8_t** start);

// Up to n bytes into to; fewer only at the end or on a failure.
size_t sourceRead(ByteSource* s, void* to, size_t n);

// The next byte, or EOF at the end or on a failure.
inline int sourceByte(ByteSource* s) {
    if (s->at < s->size) {
        s->lastFromFile = false;
        return s->bytes[s->at++];
    }
    if (s->file == nullptr || s->failed) return EOF;
    const int c = fgetc(s->file);
    if (c == EOF && ferror(s->file) != 0) s->failed = true;
    s->lastFromFile = true;
    return c;
}

// Gives back c, the byte sourceByte just answered (not EOF), to be read again.
void sourceUnread(ByteSource* s, int c);

// True once the end was met (a failure is not the end).
inline bool sourceAtEnd(const ByteSource* s) {
    return s->at >= s->size && (s->file == nullptr || feof(s->file) != 0);
}

// True once a read failed rather than met the end.
inline bool sourceFailed(const ByteSource* s) {
    return s->failed;
}
