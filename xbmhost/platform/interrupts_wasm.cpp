// WebAssembly: no signals reach the module's instance; a page stops a
// conversion by ending its Worker.
#include "platform/interrupts.h"

#include <stdlib.h>

void interruptsCatch() {}

bool interrupted() {
    return false;
}

void interruptsFinish() {
    abort();
}
