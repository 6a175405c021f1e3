/*
 * Counts the set bits of the process's affinity mask.
 */
#include "platform/processors.h"

#include <windows.h>

int32_t usableCores() {
    DWORD_PTR process = 0, system = 0;
    int32_t n = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        // Each step clears the lowest set bit: binary 1011, 1010, 1000, 0 counts 3.
        for (; process != 0; process &= process - 1)
            ++n;
    }
    return n > 0 ? n : 1;
}
