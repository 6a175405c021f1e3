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
constexpr char CLOSING[] = "}; \n";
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

// Writes the item " 0x%02x ," for one value, byte for byte as the formatter would.
void appendItem(Chunk* chunk, uint8_t value) {
    uint8_t* out = chunk->bytes + chunk->used;
    out[0] = ' ';
    out[1] = '0';
    out[2] = 'x';
    out[3] = static_cast<uint8_t>(HEX_DIGITS[value >> 4]);
    out[4] = static_cast<uint8_t>(HEX_DIGITS[value & 0x0F]);
    out[5] = ' ';
    out[6] = ',';
    chunk->used += ITEM_SIZE;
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
    for (int32_t i = 0; i < rowLength && res == RES_OK; ++i) {
        if (chunk.used + ITEM_SIZE > CHUNK_SIZE) res = flush(handle, &chunk, chunk.used);
        appendItem(&chunk, static_cast<uint8_t>(xbmReverseBits(row[i]) ^ mask));
    }
    if (res == RES_OK && lastRow != 0) {
        // The closing text takes the place of the final comma (or lone line feed).
        if (CHUNK_SIZE - chunk.used < CLOSING_SIZE) res = flush(handle, &chunk, chunk.used - 1);
        else chunk.used -= 1;
        memcpy(chunk.bytes + chunk.used, CLOSING, CLOSING_SIZE);
        chunk.used += CLOSING_SIZE;
    }
    if (res == RES_OK) res = flush(handle, &chunk, chunk.used);
    free(bytes);
    return res;
}
