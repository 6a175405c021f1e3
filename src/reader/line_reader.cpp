/*
 * Gives the inline line reader two callable forms that differ only in the processor features
 * passed.
 */
#include "reader/line_reader_inline.h"
#include "reader/reader.h"

int32_t xbmReadLine(int32_t handle, char* buffer, int32_t capacity, int32_t* consumed) {
    // Without the SSE2 bit, plain text is skipped four bytes at a time.
    return xbmReadLineInline(handle, buffer, capacity, consumed, XBM_CPU_PLAIN);
}

int32_t xbmReadLineWith(int32_t handle, char* buffer, int32_t capacity, int32_t* consumed,
                        uint32_t cpu) {
    return xbmReadLineInline(handle, buffer, capacity, consumed, cpu);
}
