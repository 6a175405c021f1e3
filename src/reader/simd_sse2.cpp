#include "reader/simd.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>

#define XBM_SSE2 __attribute__((target("sse2")))

namespace {

// 0xFF in every byte below 0x20 or above 0x7E. One added, such a byte reads
// below 0x21 as a signed byte (0x7F and up wrap to negative values, 0xFF to
// 0), and no other byte does.
XBM_SSE2 inline __m128i specialBytes(const uint8_t* at) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_cmplt_epi8(_mm_add_epi8(v, _mm_set1_epi8(1)), _mm_set1_epi8(0x21));
}

XBM_SSE2 inline int specialMask(const uint8_t* at) {
    return _mm_movemask_epi8(specialBytes(at));
}

} // namespace

XBM_SSE2 int32_t xbmSkipPlainTextSse2(const uint8_t* bytes, int32_t start, int32_t n) {
    int32_t i = start;
    // Four blocks a round, one test for all four.
    for (; i + 64 <= n; i += 64) {
        const __m128i a = specialBytes(bytes + i);
        const __m128i b = specialBytes(bytes + i + 16);
        const __m128i c = specialBytes(bytes + i + 32);
        const __m128i d = specialBytes(bytes + i + 48);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d))) == 0)
            continue;
        const uint32_t low = static_cast<uint32_t>(_mm_movemask_epi8(a)) |
                             static_cast<uint32_t>(_mm_movemask_epi8(b)) << 16;
        if (low != 0) return i + __builtin_ctz(low);
        const uint32_t high = static_cast<uint32_t>(_mm_movemask_epi8(c)) |
                              static_cast<uint32_t>(_mm_movemask_epi8(d)) << 16;
        return i + 32 + __builtin_ctz(high);
    }
    for (; i + 16 <= n; i += 16) {
        const int mask = specialMask(bytes + i);
        if (mask != 0) return i + __builtin_ctz(static_cast<unsigned>(mask));
    }
    if (i < n && n >= 16) {
        // The last 16 bytes, which overlap bytes already found plain (those
        // before start are too, by the caller's contract), so their first
        // special byte, if any, lies at i or after it.
        const int mask = specialMask(bytes + n - 16);
        return mask != 0 ? n - 16 + __builtin_ctz(static_cast<unsigned>(mask)) : n;
    }
    return i;
}

#else

int32_t xbmSkipPlainTextSse2(const uint8_t*, int32_t start, int32_t) {
    return start;
}

#endif
