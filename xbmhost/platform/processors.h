// The processors this process may run on.
#pragma once

#include <stdint.h>

// The cores this process may run on (its affinity), at least 1.
int32_t usableCores();
