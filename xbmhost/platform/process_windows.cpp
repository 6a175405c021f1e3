/*
 * Takes the folder in UTF-16 and narrows it to the code page.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <windows.h>

#include "platform/wide_names.h"

unsigned processId() {
    return static_cast<unsigned>(_getpid());
}

std::string temporaryFolder() {
    wchar_t path[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, path);
    // For too small a buffer n is the size needed; that and 0 both give an empty string.
    return n > 0 && n <= MAX_PATH ? narrowName(std::wstring(path, n)) : std::string();
}

void binaryMode(FILE* stream) {
    _setmode(_fileno(stream), _O_BINARY);
}
