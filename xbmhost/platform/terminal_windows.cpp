/*
 * Queries the console behind the stream's descriptor; a redirected stream gives 0 columns.
 */
#include "platform/terminal.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

bool isTerminal(FILE* f) {
    return _isatty(_fileno(f)) != 0;
}

int32_t terminalColumns(FILE* f) {
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (h == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(h, &info)) return 0;
    // The visible window, not the buffer, with both edges inclusive: Left 0 and Right 79 make 80.
    const int32_t columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? columns : 0;
}
