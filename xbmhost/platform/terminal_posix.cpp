/*
 * Asks the descriptor behind the stream; a failed ioctl, as on a pipe, gives 0 columns.
 */
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

bool isTerminal(FILE* f) {
    return isatty(fileno(f)) != 0;
}

int32_t terminalColumns(FILE* f) {
    struct winsize size;
    if (ioctl(fileno(f), TIOCGWINSZ, &size) == 0) return size.ws_col;
    return 0;
}
