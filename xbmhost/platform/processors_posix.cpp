/*
 * Counts the CPUs in the calling thread's affinity mask; a failed call gives 1.
 */
#include "platform/processors.h"

#include <sched.h>

int32_t usableCores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    return 1;
}
