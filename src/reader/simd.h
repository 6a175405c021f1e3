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

