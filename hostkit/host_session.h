// A minimal host over the module's entry points: what an integrator writes to
// query, load and save XBM files. Files are reached through VELKOR32.
#pragma once

#include <stdint.h>

#include <vector>

#include "module_loader.h"

// A 1-bit image in the module's row packing: rows of (width + 7) / 8 bytes,
// pixel 8k in the most significant bit of byte k, a set bit black.
struct HostBitmap {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> bits;
};

int32_t hostRowLength(int32_t width);

// fltInfo on a handle the host opened itself; *position (unless null) is
// where it was left.
int32_t hostQueryInfo(const XbmModule* module, const char* path, FltFileInfo* info,
                      int32_t* position);

// fltLoad into out, sized width x height (for instance what fltInfo reported).
// On failure out keeps the rows delivered before it.
int32_t hostLoadImage(const XbmModule* module, const char* path, int32_t width, int32_t height,
                      HostBitmap* out);

// fltLoad with the host's own row callback; userData comes back as its first argument.
int32_t hostLoadRows(const XbmModule* module, const char* path, int32_t width, int32_t height,
                     RowDeliveryCallback callback, void* userData);

// What a host's row callback answers when it gives up because the user asked
// the program to stop; the module hands it back unchanged.
constexpr int32_t HOST_INTERRUPTED = -1000;

struct HostSaveOptions {
    uint32_t sourceViewCode = XBM_VIEW_ASCENDING; // or XBM_VIEW_DESCENDING
    // The colour information's byte XBM_COLOUR_INFO_INVERT_AT: below
    // XBM_COLOUR_INFO_INVERT_BELOW the rows are written inverted.
    uint8_t colourByte = 255;
    bool (*stop)() = nullptr; // answers true to end the save (HOST_INTERRUPTED)
};
int32_t hostSaveImage(const XbmModule* module, const char* path, const HostBitmap& image,
                      const HostSaveOptions& options);
