#include "reader/simd.h"

#include <stddef.h>
#include <string.h>

#include "reader/hex_pairs.h"

#if defined(__i386__) || defined(__x86_64__) || (defined(__EMSCRIPTEN__) && defined(__SSE2__))
#include <emmintrin.h>

#if defined(__EMSCRIPTEN__)
#define XBM_SSE2
#else
#define XBM_SSE2 __attribute__((target("sse2")))
#endif

namespace {

// 0xFF in every byte from 0x20 to 0x7E. One added, such a byte reads above
// 0x20 as a signed byte (0x7F and up wrap to negative values, 0xFF to 0), and
// no other byte does. Testing for plain bytes rather than special ones saves
// the inversion: blocks are joined with AND.
XBM_SSE2 inline __m128i plainBytes(const uint8_t* at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_cmpgt_epi8(_mm_add_epi8(v, _mm_set1_epi8(1)), _mm_set1_epi8(0x20));
}

// A bit for every special byte of the 16 from at.
XBM_SSE2 inline uint32_t specialMask(const uint8_t* at) {
    return static_cast<uint32_t>(_mm_movemask_epi8(plainBytes(at))) ^ 0xFFFFu;
}

} // namespace

XBM_SSE2 int32_t xbmSkipPlainTextSse2(const uint8_t* bytes, int32_t start, int32_t n) {
    int32_t i = start;
    // Four blocks a round, one test for all four.
    for (; i + 64 <= n; i += 64) {
        const __m128i a = plainBytes(bytes + i);
        const __m128i b = plainBytes(bytes + i + 16);
        const __m128i c = plainBytes(bytes + i + 32);
        const __m128i d = plainBytes(bytes + i + 48);
        if (_mm_movemask_epi8(_mm_and_si128(_mm_and_si128(a, b), _mm_and_si128(c, d))) == 0xFFFF)
            continue;
        const uint32_t low = ~(static_cast<uint32_t>(_mm_movemask_epi8(a)) |
                               static_cast<uint32_t>(_mm_movemask_epi8(b)) << 16);
        if (low != 0) return i + __builtin_ctz(low);
        const uint32_t high = ~(static_cast<uint32_t>(_mm_movemask_epi8(c)) |
                                static_cast<uint32_t>(_mm_movemask_epi8(d)) << 16);
        return i + 32 + __builtin_ctz(high);
    }
    for (; i + 16 <= n; i += 16) {
        const uint32_t mask = specialMask(bytes + i);
        if (mask != 0) return i + __builtin_ctz(mask);
    }
    if (i < n && n >= 16) {
        // The last 16 bytes, which overlap bytes already found plain (those
        // before start are too, by the caller's contract), so their first
        // special byte, if any, lies at i or after it.
        const uint32_t mask = specialMask(bytes + n - 16);
        return mask != 0 ? n - 16 + __builtin_ctz(mask) : n;
    }
    return i;
}

namespace {

// Two items of the given size side by side in 16 bytes: the blank, "0" and
// "x" or "X" of each (the mask folds the case of the x), its separator, and
// nothing of its digits nor of the bytes after the second item.
template <int Size, bool Spaced>
struct PairShape {
    uint8_t mask[16];
    uint8_t text[16];
    constexpr PairShape() : mask(), text() {
        for (int item = 0; item < 2; ++item) {
            const int at = item * Size;
            const uint8_t head[3] = {' ', '0', 'X'};
            for (int k = 0; k < 3; ++k) {
                mask[at + k] = k == 2 ? 0xDF : 0xFF;
                text[at + k] = head[k];
            }
            if (Spaced) {
                mask[at + Size - 2] = 0xFF;
                text[at + Size - 2] = ' ';
            }
            mask[at + Size - 1] = 0xFF;
            text[at + Size - 1] = ',';
        }
    }
};

template <int Size, bool Spaced>
inline constexpr PairShape<Size, Spaced> PAIR_SHAPE{};

// An item's digits, whose shape is known: stores its value's reversed bytes
// and answers true, or answers false, storing nothing, for a character that
// is no hex digit.
template <uint32_t Step>
inline bool takeDigits(const uint8_t* p, uint8_t* o) {
    if (Step == 1) {
        const uint32_t pair = XBM_HEX_PAIRS.high[p[3]] | XBM_HEX_PAIRS.low[p[4]];
        if ((pair & XBM_NOT_A_PAIR) != 0) return false;
        o[0] = static_cast<uint8_t>(pair);
        return true;
    }
    const uint32_t* quad = XBM_HEX_QUADS.digit;
    const uint32_t both = quad[p[3]] | quad[256 + p[4]] | quad[512 + p[5]] | quad[768 + p[6]];
    if ((both & XBM_NOT_A_QUAD) != 0) return false;
    // The row's bytes as a little-endian word: the value's low byte first.
    const uint16_t bytes = static_cast<uint16_t>(both);
    memcpy(o, &bytes, sizeof bytes);
    return true;
}

// Two items' shape in one compare, then their digits one item at a time, as
// the row decoder's single items. The 16 bytes may reach past the line's NUL
// (the caller pads the line), but a pair matches only where all its bytes do,
// and the NUL matches none.
template <uint32_t Step, int Size, bool Spaced>
XBM_SSE2 inline const uint8_t* takePairs(const uint8_t* p, uint8_t** out, const uint8_t* whole) {
    const PairShape<Size, Spaced>& shape = PAIR_SHAPE<Size, Spaced>;
    const __m128i mask = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shape.mask));
    const __m128i text = _mm_loadu_si128(reinterpret_cast<const __m128i*>(shape.text));
    uint8_t* o = *out;
    const ptrdiff_t pairSize = 2 * Step;
    for (ptrdiff_t pairs = (whole - o) / pairSize; pairs > 0; --pairs) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, mask), text)) != 0xFFFF) break;
        if (!takeDigits<Step>(p, o)) break;
        o += Step;
        p += Size;
        if (!takeDigits<Step>(p, o)) break;
        o += Step;
        p += Size;
    }
    *out = o;
    return p;
}

} // namespace

XBM_SSE2 const uint8_t* xbmTakeItemPairsSse2(const uint8_t* p, uint8_t** out,
                                            const uint8_t* whole, uint32_t form) {
    if (form == XBM_ITEMS_16) return takePairs<2, 8, false>(p, out, whole);
    if (form == XBM_ITEMS_8_SPACED) return takePairs<1, 7, true>(p, out, whole);
    return takePairs<1, 6, false>(p, out, whole);
}

#else

int32_t xbmSkipPlainTextSse2(const uint8_t*, int32_t start, int32_t) {
    return start;
}

const uint8_t* xbmTakeItemPairsSse2(const uint8_t* p, uint8_t**, const uint8_t*, uint32_t) {
    return p;
}

#endif
