// The terminal the program talks to, if any.
#pragma once

#include <stdint.h>
#include <stdio.h>

// True when f is a terminal (a console on Windows).
bool isTerminal(FILE* f);

// The width in characters of the terminal f is, or 0 when f is none or the
// system does not say.
int32_t terminalColumns(FILE* f);
