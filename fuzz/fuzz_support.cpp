/*
 * Reads numbers from fuzz input, first byte highest, and turns a broken invariant into an abort
 * with its text on stderr.
 */
#include "fuzz_support.h"

#include <stdio.h>
#include <stdlib.h>

uint32_t fuzzTake(FuzzInput* in, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i) {
        // Shifts even when the input is spent: a lone 0x12 taken as two bytes gives 0x1200.
        v <<= 8;
        if (in->size > 0) {
            v |= in->data[0];
            ++in->data;
            --in->size;
        }
    }
    return v;
}

void fuzzCheck(bool condition, const char* what) {
    if (condition) return;
    fprintf(stderr, "invariant broken: %s\n", what);
    abort();
}
