// What the processor offers beyond the plain i686 instruction set. Asked once
// per load and handed down, so the module keeps no state of its own.
#pragma once

#include <stdint.h>

constexpr uint32_t XBM_CPU_PLAIN = 0;
constexpr uint32_t XBM_CPU_SSE2 = 1u << 0;

uint32_t xbmCpuFeatures();
