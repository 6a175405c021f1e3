/*
 * Asks the system about the running process and its standard streams; where no answer comes, the
 * terminal width falls back to 0 and the core count to 1.
 */
#include "platform/process.h"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <sched.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

unsigned processId() {
#if defined(_WIN32)
    return static_cast<unsigned>(_getpid());
#else
    return static_cast<unsigned>(getpid());
#endif
}

void binaryMode(FILE* stream) {
#if defined(_WIN32)
    _setmode(_fileno(stream), _O_BINARY);
#else
    (void)stream;
#endif
}

bool isTerminal(FILE* f) {
#if defined(_WIN32)
    return _isatty(_fileno(f)) != 0;
#else
    return isatty(fileno(f)) != 0;
#endif
}

int32_t terminalColumns(FILE* f) {
#if defined(_WIN32)
    const HANDLE h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (h == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(h, &info)) return 0;
    // Both edges belong to the window: Left 0 and Right 79 make 80 columns.
    const int32_t columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? columns : 0;
#else
    struct winsize size;
    if (ioctl(fileno(f), TIOCGWINSZ, &size) == 0) return size.ws_col;
    return 0;
#endif
}

int32_t usableCores() {
#if defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    int32_t n = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system)) {
        // Each round clears the lowest set bit, so the rounds count the cores: 1011 goes to 1010,
        // 1000, 0, giving 3.
        for (; process != 0; process &= process - 1)
            ++n;
    }
    return n > 0 ? n : 1;
#else
    cpu_set_t set;
    // Fails when the system's mask is larger than cpu_set_t; the answer is then 1.
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    return 1;
#endif
}
