// show: a preview of an XBM file in the terminal.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#if !defined(_WIN32)
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include <string>

#include "base/module_calls.h"
#include "cli/commands.h"
#include "convert/convert.h"
#include "host_session.h"
#include "cli/preview.h"

namespace {

int32_t terminalColumns() {
    if (const char* columns = getenv("COLUMNS")) {
        const long n = strtol(columns, nullptr, 10);
        if (n > 0 && n <= INT32_MAX) return static_cast<int32_t>(n);
    }
#if !defined(_WIN32)
    struct winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
    return 80;
}

int32_t XBM_CALL previewRowCallback(uint32_t userData, ImageDescription*, uint8_t* row, uint32_t,
                                    int32_t, int32_t, uint32_t) {
    previewRow(reinterpret_cast<Preview*>(static_cast<uintptr_t>(userData)), row);
    return RES_OK;
}

} // namespace

int commandShow(const XbmModule* module, int argc, char** argv) {
    bool ascii = false;
    int32_t columns = 0;
    const char* file = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "--ascii") == 0) {
            ascii = true;
        } else if (strcmp(argv[i], "--columns") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long n = strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || n < 1 || n > INT32_MAX)
                return usageError("show", "show: --columns needs a positive number");
            columns = static_cast<int32_t>(n);
        } else if (file == nullptr && argv[i][0] != '-') {
            file = argv[i];
        } else {
            return usageError("show", "show needs one XBM file");
        }
    }
    if (file == nullptr) return usageError("show", "show needs one XBM file");
    std::string name, message;
    if (!moduleName(file, &name, &message) || !xbmInputReadable(file, &message)) {
        fprintf(stderr, "%s\n", message.c_str());
        return EXIT_REFUSED;
    }
    FltFileInfo info;
    int32_t res = queryInfo(module, name, &info);
    if (res != RES_OK) {
        fprintf(stderr, "%s\n", refusal(file, res).c_str());
        return EXIT_REFUSED;
    }
    Preview preview;
    previewStart(&preview, stdout, info.width, columns > 0 ? columns : terminalColumns(), ascii);
    printf("%s: %d x %d", file, info.width, info.height);
    if (preview.scale > 1) printf(", shown at 1/%d", preview.scale);
    printf("\n");
    res = hostLoadRows(module, name.c_str(), info.width, info.height, previewRowCallback, &preview);
    previewFinish(&preview);
    if (res == RES_OK) return 0;
    fprintf(stderr, "%s\n", refusal(file, res).c_str());
    return EXIT_REFUSED;
}
