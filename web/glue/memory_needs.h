// Whether the instance can still hold what a conversion is about to make.
// WebAssembly memory grows up to a fixed maximum and never shrinks; a
// conversion that ran out of it halfway would end the instance (the module
// and the picture steps are built without exceptions), so the steps are
// refused beforehand, with the sizes in the message, when their needs exceed
// what is left.
#pragma once

#include <stdint.h>

#include <string>

#include "convert/convert_steps.h"

// The bytes a conversion of a decoded picture (width x height, 1-bit or
// grey) with these options needs at its peak, at most: its copy, the steps'
// pictures, the 1-bit rows and the XBM text.
uint64_t conversionNeeds(int32_t width, int32_t height, bool oneBit, const ConvertOptions& options);
// The bytes of an XBM's picture written as PBM or PNG, at most.
uint64_t loadNeeds(int32_t width, int32_t height);

// True when needs bytes can still be had; otherwise false with *why.
bool memoryAllows(uint64_t needs, std::string* why);
