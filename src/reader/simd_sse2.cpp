#include "reader/simd.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>

#define XBM_SSE2 __attribute__((target("sse2")))

XBM_SSE2 int32_t xbmSkipPlainTextSse2(const uint8_t* bytes, int32_t start, int32_t n) {
    // Signed, the bytes from 0x80 up are below 0x20 as well.
    const __m128i blank = _mm_set1_epi8(0x20);
    const __m128i del = _mm_set1_epi8(0x7F);
    int32_t i = start;
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
        const __m128i special = _mm_or_si128(_mm_cmplt_epi8(v, blank), _mm_cmpeq_epi8(v, del));
        const int mask = _mm_movemask_epi8(special);
        if (mask != 0) return i + __builtin_ctz(static_cast<unsigned>(mask));
    }
    if (i < n && n >= 16) {
        // The last 16 bytes, which overlap bytes already found plain (those
        // before start are too, by the caller's contract), so their first
        // special byte, if any, lies at i or after it.
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + n - 16));
        const __m128i special = _mm_or_si128(_mm_cmplt_epi8(v, blank), _mm_cmpeq_epi8(v, del));
        const int mask = _mm_movemask_epi8(special);
        return mask != 0 ? n - 16 + __builtin_ctz(static_cast<unsigned>(mask)) : n;
    }
    return i;
}

#else

int32_t xbmSkipPlainTextSse2(const uint8_t*, int32_t start, int32_t) {
    return start;
}

#endif
