#include "reader/cpu_features.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#endif

uint32_t xbmCpuFeatures() {
#if defined(__i386__) || defined(__x86_64__)
    unsigned eax = 0;
    unsigned ebx = 0;
    unsigned ecx = 0;
    unsigned edx = 0;
    // __get_cpuid answers 0 on a processor without the CPUID instruction.
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return XBM_CPU_PLAIN;
    if ((edx & bit_SSE2) != 0) return XBM_CPU_SSE2;
#elif defined(__EMSCRIPTEN__) && defined(__SSE2__)
    // Built for wasm SIMD: an engine without it refuses the whole module.
    return XBM_CPU_SSE2;
#endif
    return XBM_CPU_PLAIN;
}
