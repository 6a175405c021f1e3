// The six host kernel operations the module imports from VELKOR32. Files are
// reached only through these; see docs/host-guide.md for what each must do.
#pragma once

#include <stdint.h>

// The module imports the operations from VELKOR32.dll by ordinal.
#if defined(_WIN32)
#define XBM_KERNEL_API __declspec(dllimport)
#endif
#include "xbmfilter_kernel.h"
