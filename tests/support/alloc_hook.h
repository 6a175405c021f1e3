// Counts the module's heap use and makes a chosen allocation fail. The unit
// tests link with --wrap=malloc,--wrap=free, so every malloc and free of the
// module's objects passes through here.
#pragma once

#include <stddef.h>
#include <stdint.h>

namespace allocs {

void start();           // count from now; no failure armed
void failAt(int32_t n); // the n-th malloc from now (1-based) answers null
int32_t mallocs();      // mallocs since start()
int32_t live();         // blocks allocated since start() and not yet freed
size_t largest();       // the largest block asked for since start()
void stop();

} // namespace allocs
