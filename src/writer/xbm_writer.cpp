#include <stdlib.h>
#include <string.h>

#include "host/kernel.h"
#include "reader/cpu_features.h"
#include "reader/bit_reverse.h"
#include "writer/format.h"
#include "writer/writer.h"
#include "xbmfilter.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#define XBM_WRITER_SSE2 1
#endif

namespace {

constexpr uint32_t CHUNK_SIZE = 1024;
constexpr uint32_t ITEM_SIZE = 7; // " 0x%02x ,"
constexpr char CLOSING[] = XBM_TEXT_CLOSING;
constexpr uint32_t CLOSING_SIZE = 4;
// The most items that, with the line feed before them and the closing in place
// of the last comma, fit one chunk: a row of at most this many is one write.
constexpr uint32_t ONE_WRITE_ITEMS = (CHUNK_SIZE - CLOSING_SIZE) / ITEM_SIZE;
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

// The item " 0x%02x ," written for every host byte, plain and inverted: the
// value is the byte with its bits reversed (the leftmost pixel in the least
// significant bit), byte for byte as the formatter writes it. An inverted
// byte b is the item of ~b. Each item is kept as an 8-byte word, so that it
// moves in one or two register moves, padded with the blank that starts every
// item; the second word holds the item from its second byte on, then the first
// two bytes of any item, so that two items, the first word followed at 8 bytes
// by the second, move as one 16-byte store.
struct ItemWords {
    uint8_t first[256][8];
    uint8_t second[256][8];
};

struct ItemTable {
    ItemWords words[2];
    constexpr ItemTable() : words() {
        for (int invert = 0; invert < 2; ++invert) {
            for (int b = 0; b < 256; ++b) {
                const int v = XBM_REVERSE.reversed[invert != 0 ? 255 - b : b];
                const uint8_t text[9] = {' ',
                                         '0',
                                         'x',
                                         static_cast<uint8_t>(HEX_DIGITS[v >> 4]),
                                         static_cast<uint8_t>(HEX_DIGITS[v & 0x0F]),
                                         ' ',
                                         ',',
                                         ' ',
                                         '0'};
                for (int k = 0; k < 8; ++k) {
                    words[invert].first[b][k] = text[k];
                    words[invert].second[b][k] = text[k + 1];
                }
            }
        }
    }
};
constexpr ItemTable ITEMS{};

inline void putItem(uint8_t* out, const uint8_t* item) {
    memcpy(out, item, 8);
}

// Stores the items of in[0 .. end - 1] from out on, each as its whole word.
uint8_t* putItems(uint8_t* out, const uint8_t* in, const uint8_t* end, const ItemWords* items) {
    while (end - in >= 4) {
        putItem(out, items->first[in[0]]);
        putItem(out + ITEM_SIZE, items->first[in[1]]);
        putItem(out + 2 * ITEM_SIZE, items->first[in[2]]);
        putItem(out + 3 * ITEM_SIZE, items->first[in[3]]);
        in += 4;
        out += 4 * ITEM_SIZE;
    }
    for (; in < end; ++in, out += ITEM_SIZE)
        putItem(out, items->first[*in]);
    return out;
}

#if defined(XBM_WRITER_SSE2)
constexpr ptrdiff_t SSE2_BLOCK = 16;
constexpr ptrdiff_t ITEM_STRIDE = ITEM_SIZE;

__attribute__((target("sse2"))) inline void putItemSse2(uint8_t* out, const uint8_t* item) {
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out),
                     _mm_loadl_epi64(reinterpret_cast<const __m128i*>(item)));
}

// Items in[0] and in[1] in one store of 16 bytes, which also writes the first
// two bytes of any item after them.
__attribute__((target("sse2"))) inline void putPairSse2(uint8_t* out, const uint8_t* in,
                                                        const ItemWords* items) {
    const __m128d first =
        _mm_loadl_pd(_mm_setzero_pd(), reinterpret_cast<const double*>(items->first[in[0]]));
    const __m128d both = _mm_loadh_pd(first, reinterpret_cast<const double*>(items->second[in[1]]));
    _mm_storeu_pd(reinterpret_cast<double*>(out), both);
}

// Sixteen items, the last two as words, so that nothing after their padding byte is written.
__attribute__((target("sse2"))) inline void putLastBlockSse2(uint8_t* out, const uint8_t* in,
                                                             const ItemWords* items) {
    for (ptrdiff_t k = 0; k < SSE2_BLOCK - 2; k += 2)
        putPairSse2(out + k * ITEM_STRIDE, in + k, items);
    putItemSse2(out + (SSE2_BLOCK - 2) * ITEM_STRIDE, items->first[in[SSE2_BLOCK - 2]]);
    putItemSse2(out + (SSE2_BLOCK - 1) * ITEM_STRIDE, items->first[in[SSE2_BLOCK - 1]]);
}

// The same stores by SSE2, two items a store, sixteen a step. Every store
// writes only the text itself (the bytes past an item are those that start the
// next one), so a step may run two bytes into the next, and the last step,
// which ends at the last item, may go over items already stored: nothing is
// written past the last item's padding byte.
__attribute__((target("sse2"))) uint8_t* putItemsSse2(uint8_t* out, const uint8_t* in,
                                                      const uint8_t* end, const ItemWords* items) {
    const ptrdiff_t count = end - in;
    uint8_t* const last = out + count * ITEM_STRIDE;
    if (count < SSE2_BLOCK) {
        for (; in < end; ++in, out += ITEM_STRIDE)
            putItemSse2(out, items->first[*in]);
        return last;
    }
    const uint8_t* const stop = end - SSE2_BLOCK;
    for (; in < stop; in += SSE2_BLOCK, out += SSE2_BLOCK * ITEM_STRIDE) {
        for (ptrdiff_t k = 0; k < SSE2_BLOCK; k += 2)
            putPairSse2(out + k * ITEM_STRIDE, in + k, items);
    }
    putLastBlockSse2(last - SSE2_BLOCK * ITEM_STRIDE, stop, items);
    return last;
}
#endif

// Stores the items of row[0 .. count - 1] at out, each as its whole word, by
// the steps cpu allows; out must have room for one byte more than the items.
uint8_t* putRowItems(uint8_t* out, const uint8_t* row, uint32_t count, const ItemWords* items,
                     uint32_t cpu) {
#if defined(XBM_WRITER_SSE2)
    if ((cpu & XBM_CPU_SSE2) != 0) return putItemsSse2(out, row, row + count, items);
#else
    (void)cpu;
#endif
    return putItems(out, row, row + count, items);
}

// Appends the items of row[0 .. count - 1]. Each item is stored as a word of
// 8 bytes whose last byte the next item overwrites: the chunk must have room
// for one byte more than the items, or the last one is copied at its exact size.
void appendItems(Chunk* chunk, const uint8_t* row, uint32_t count, const ItemWords* items,
                 uint32_t cpu) {
    if (count == 0) return;
    uint8_t* out = chunk->bytes + chunk->used;
    const bool lastFitsAsWord = chunk->used + count * ITEM_SIZE + 1 <= CHUNK_SIZE;
    const uint32_t words = lastFitsAsWord ? count : count - 1;
    out = putRowItems(out, row, words, items, cpu);
    if (!lastFitsAsWord) memcpy(out, items->first[row[words]], ITEM_SIZE);
    chunk->used += count * ITEM_SIZE;
}

// A row longer than one chunk: as many items as the chunk holds, then a write,
// until the row is done. Kept out of line so that the rows of one write, the
// common case, are not slowed by its state.
__attribute__((noinline)) int32_t writeRowInChunks(int32_t handle, uint8_t* bytes,
                                                   const uint8_t* row, uint32_t total,
                                                   uint32_t lastRow, const ItemWords* items,
                                                   uint32_t cpu) {
    Chunk chunk = {bytes, 0};
    int32_t res = RES_OK;
    chunk.bytes[chunk.used++] = '\n';
    uint32_t done = 0;
    while (done < total && res == RES_OK) {
        if (chunk.used + ITEM_SIZE > CHUNK_SIZE) res = flush(handle, &chunk, chunk.used);
        const uint32_t room = (CHUNK_SIZE - chunk.used) / ITEM_SIZE;
        const uint32_t count = total - done < room ? total - done : room;
        appendItems(&chunk, row + done, count, items, cpu);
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
    return res;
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
    return xbmWriteRowWith(handle, header, row, dataLength, lastRow, XBM_CPU_PLAIN);
}

int32_t xbmWriteRowWith(int32_t handle, const XbmHeader* header, const uint8_t* row,
                        uint32_t dataLength, uint32_t lastRow, uint32_t cpu) {
    const ItemWords* items = &ITEMS.words[header->invert != 0 ? 1 : 0];
    uint8_t* bytes = static_cast<uint8_t*>(malloc(CHUNK_SIZE));
    if (bytes == nullptr) return RES_NO_WORK_BUFFER;
    const int32_t rowLength = static_cast<int32_t>(static_cast<uint32_t>(header->width) + 7u) / 8;
    if (static_cast<uint32_t>(rowLength) > dataLength) {
        free(bytes);
        return RES_BAD_BUFFER;
    }

    const uint32_t total = rowLength > 0 ? static_cast<uint32_t>(rowLength) : 0u;
    if (total <= ONE_WRITE_ITEMS) {
        // The text writeRowInChunks would write for such a row, in its one write.
        bytes[0] = '\n';
        putRowItems(bytes + 1, row, total, items, cpu);
        uint32_t used = 1 + total * ITEM_SIZE;
        if (lastRow != 0) {
            memcpy(bytes + used - 1, CLOSING, CLOSING_SIZE);
            used += CLOSING_SIZE - 1;
        }
        const int32_t res = writeAll(handle, bytes, used);
        free(bytes);
        return res;
    }

    const int32_t res = writeRowInChunks(handle, bytes, row, total, lastRow, items, cpu);
    free(bytes);
    return res;
}
