// What the fuzz targets share: input slicing and invariants every call keeps.
#pragma once

#include <stddef.h>
#include <stdint.h>

// Takes bytes from the front of the input; zero when it runs out.
struct FuzzInput {
    const uint8_t* data;
    size_t size;
};
uint32_t fuzzTake(FuzzInput* in, int bytes);

// Aborts (a finding) when the condition does not hold.
void fuzzCheck(bool condition, const char* what);
