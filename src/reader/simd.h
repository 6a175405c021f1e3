// SSE2 steps of the reader, taken only when the processor has SSE2. Each one
// answers exactly what the plain loop beside its caller answers; they only
// look at more bytes at a time.
#pragma once

#include <stdint.h>

// The index of the first byte from start on, below n, that is below 0x20 or
// above 0x7E, or n when there is none; with fewer than 16 bytes in all, a
// place from which the rest is left to look at. The bytes before start must
// hold no such byte.
int32_t xbmSkipPlainTextSse2(const uint8_t* bytes, int32_t start, int32_t n);


// Takes items of the given form (XBM_ITEMS_*), as the row decoder's single
// items, while two at a time come in that shape and two more values fit
// before whole, storing their values' reversed bytes from *out on; moves *out
// past them and answers the place after the last comma taken. The line must
// be padded with 16 written bytes past its NUL.
const uint8_t* xbmTakeItemPairsSse2(const uint8_t* p, uint8_t** out, const uint8_t* whole,
                                    uint32_t form);
