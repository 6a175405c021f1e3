// The printf-style formatter of the output text. Every piece formatted is
// shorter than XBM_PIECE_CAPACITY by construction (see the writer).
#pragma once

#include <stdio.h>

constexpr int XBM_PIECE_CAPACITY = 256;

#if defined(_WIN32)
extern "C" __declspec(dllimport) int __cdecl wsprintfA(char* out, const char* format, ...);
#define XBM_FORMAT_PIECE(out, ...) wsprintfA((out), __VA_ARGS__)
#else
#define XBM_FORMAT_PIECE(out, ...) snprintf((out), XBM_PIECE_CAPACITY, __VA_ARGS__)
#endif
