// Names and one-line meanings of the module's result codes, for hosts and tests.
#pragma once

#include <stdint.h>

const char* xbmResultName(int32_t code);
const char* xbmResultMeaning(int32_t code);
