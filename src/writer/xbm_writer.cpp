#include <stdlib.h>
#include <string.h>

#include "host/kernel.h"
#include "reader/bit_reverse.h"
#include "writer/format.h"
#include "writer/writer.h"
#include "xbmfilter.h"

namespace {

constexpr uint32_t CHUNK_SIZE = 1024;
constexpr uint32_t ITEM_SIZE = 7; // " 0x%02x ,"
constexpr char CLOSING[] = XBM_TEXT_CLOSING;
constexpr uint32_t CLOSING_SIZE = 4;
// The array head is the longest piece: 33 characters besides the identifier,
// which with its NUL must fit one formatting buffer.
constexpr size_t LONGEST_IDENTIFIER = XBM_PIECE_CAPACITY - 1 - 33;

constexpr char HEX_DIGITS[] = "0123456789abcdef";

struct Chunk {
    uint8_t* bytes;
    uint32_t used;
};

int32_t writeAll(int32_t handle, const uint8_t* bytes, uint32_t count) {
    const int32_t written = krnWrite(handle, bytes, static_cast<int32_t>(count));
    return written == static_cast<int32_t>(count) ? RES_OK : RES_SHORT_WRITE;
}

int32_t flush(int32_t handle, Chunk* chunk, uint32_t count) {
    const int32_t res = writeAll(handle, chunk->bytes, count);
    chunk->used = 0;
    return res;
}

// Copies a formatted piece into the chunk; the header (at most 756 bytes) always fits.
void appendPiece(Chunk* chunk, const char* piece) {
    const size_t length = strlen(piece);
    memcpy(chunk->bytes + chunk->used, piece, length);
    chunk->used += static_cast<uint32_t>(length);
}

// The item " 0x%02x ," written for every host byte: the value is the byte
// with its bits reversed (the leftmost pixel in the least significant bit),
// byte for byte as the formatter writes it, with one byte of padding so that
// an item moves as one 8-byte word. An inverted byte b is the item of ~b.
struct ItemTable {
    uint8_t item[256][8];
    constexpr ItemTable() : item() {
        for (int b = 0; b < 256; ++b) {
            const int v = XBM_REVERSE.reversed[b];
            const uint8_t text[8] = {' ',
                                     '0',
                                     'x',
                                     static_cast<uint8_t>(HEX_DIGITS[v >> 4]),
                                     static_cast<uint8_t>(HEX_DIGITS[v & 0x0F]),
                                     ' ',
                                     ',',
                                     0};
            for (int k = 0; k < 8; ++k)
                item[b][k] = text[k];
        }
    }
};
constexpr ItemTable ITEMS{};

// Appends the items of row[0 .. count - 1]; the chunk has room for count + 1
// items' worth of words, or the last one is copied at its exact size.
void appendItems(Chunk* chunk, const uint8_t* row, uint32_t count, uint8_t mask) {
    uint8_t* out = chunk->bytes + chunk->used;
    const bool lastFitsAsWord = chunk->used + count * ITEM_SIZE + 1 <= CHUNK_SIZE;
    const uint32_t words = lastFitsAsWord ? count : count - 1;
    // Pointers and locals only, so that the loop stays in registers on i686.
    const uint8_t* in = row;
    const uint8_t* const end = row + words;
    const uint32_t flip = mask;
    while (in < end) {
        memcpy(out, ITEMS.item[*in ^ flip], 8);
        ++in;
        out += ITEM_SIZE;
    }
    if (!lastFitsAsWord) memcpy(out, ITEMS.item[row[words] ^ mask], ITEM_SIZE);
    chunk->used += count * ITEM_SIZE;
}

} // namespace

int32_t xbmWriteHeader(int32_t handle, const XbmHeader* header) {
    uint8_t* bytes = static_cast<uint8_t*>(malloc(CHUNK_SIZE));
    if (bytes == nullptr) return RES_NO_WORK_BUFFER;
    Chunk chunk = {bytes, 0};
    int32_t res = RES_OK;
    if (strlen(header->identifier) > LONGEST_IDENTIFIER) {
        res = RES_BAD_BUFFER; // the formatting buffer would overflow
    } else if (krnSeek(handle, 0, KRN_SEEK_START) < 0) {
        res = RES_SEEK_FAILED;
    } else {
        char piece[XBM_PIECE_CAPACITY];
        XBM_FORMAT_PIECE(piece, "#define %s_width %d ", header->identifier, header->width);
        appendPiece(&chunk, piece);
        appendPiece(&chunk, "\n");
        XBM_FORMAT_PIECE(piece, "#define %s_height %d ", header->identifier, header->height);
        appendPiece(&chunk, piece);
        appendPiece(&chunk, "\n");
        XBM_FORMAT_PIECE(piece, "static unsigned char %s_bits[] = { ", header->identifier);
        appendPiece(&chunk, piece);
        res = writeAll(handle, chunk.bytes, chunk.used);
    }
    free(bytes);
    return res;
}

int32_t xbmWriteRow(int32_t handle, const XbmHeader* header, const uint8_t* row,
                    uint32_t dataLength, uint32_t lastRow) {
    const uint8_t mask = header->invert != 0 ? 0xFF : 0x00;
    uint8_t* bytes = static_cast<uint8_t*>(malloc(CHUNK_SIZE));
    if (bytes == nullptr) return RES_NO_WORK_BUFFER;
    const int32_t rowLength = static_cast<int32_t>(static_cast<uint32_t>(header->width) + 7u) / 8;
    if (static_cast<uint32_t>(rowLength) > dataLength) {
        free(bytes);
        return RES_BAD_BUFFER;
    }

    Chunk chunk = {bytes, 0};
    int32_t res = RES_OK;
    chunk.bytes[chunk.used++] = '\n';
    // As many items as the chunk holds, then a write, until the row is done.
    uint32_t done = 0;
    const uint32_t total = rowLength > 0 ? static_cast<uint32_t>(rowLength) : 0u;
    while (done < total && res == RES_OK) {
        if (chunk.used + ITEM_SIZE > CHUNK_SIZE) res = flush(handle, &chunk, chunk.used);
        const uint32_t room = (CHUNK_SIZE - chunk.used) / ITEM_SIZE;
        const uint32_t count = total - done < room ? total - done : room;
        appendItems(&chunk, row + done, count, mask);
        done += count;
    }
    if (res == RES_OK && lastRow != 0) {
        // The closing text takes the place of the final comma (or lone line feed).
        if (CHUNK_SIZE - chunk.used < CLOSING_SIZE)
            res = flush(handle, &chunk, chunk.used - 1);
        else
            chunk.used -= 1;
        memcpy(chunk.bytes + chunk.used, CLOSING, CLOSING_SIZE);
        chunk.used += CLOSING_SIZE;
    }
    if (res == RES_OK) res = flush(handle, &chunk, chunk.used);
    free(bytes);
    return res;
}
