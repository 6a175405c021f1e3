// XBM texts of the shapes the benchmarks measure, made without the module.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

// Random host rows, (width + 7) / 8 bytes each.
std::vector<uint8_t> benchPixels(int32_t width, int32_t height, uint32_t seed);

// The module's own style: one line per row, " 0xab ," items.
std::string benchModuleStyle(int32_t width, int32_t height, const std::vector<uint8_t>& rows);
// The classic X11 style: 12 values a line, "0xab, " separators.
std::string benchX11Style(int32_t width, int32_t height, const std::vector<uint8_t>& rows);
// The X10 style: 16-bit "short" values, 8 a line, "0xabcd" literals.
std::string benchShortStyle(int32_t width, int32_t height, const std::vector<uint8_t>& rows);
