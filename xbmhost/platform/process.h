// The process: its id, its standard streams and the terminal they may be, the
// processors it may use.
#pragma once

#include <stdint.h>
#include <stdio.h>

unsigned processId();
// Bytes read and written through stream as they are, with no line-end
// translation (a no-op on POSIX).
void binaryMode(FILE* stream);
// True when f is a terminal (a console on Windows).
bool isTerminal(FILE* f);
// The width in characters of the terminal f is, or 0 when f is none or the
// system does not say.
int32_t terminalColumns(FILE* f);
// The cores this process may run on (its affinity), at least 1.
int32_t usableCores();
