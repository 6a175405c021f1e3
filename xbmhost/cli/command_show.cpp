// show: a preview of an XBM file in the terminal.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "base/module_calls.h"
#include "cli/commands.h"
#include "convert/convert.h"
#include "host_session.h"
#include "cli/preview.h"
#include "platform/terminal.h"

namespace {

// COLUMNS, else the terminal's width, else 80.
int32_t previewColumns() {
    if (const char* columns = getenv("COLUMNS")) {
        const long n = strtol(columns, nullptr, 10);
        if (n > 0 && n <= INT32_MAX) return static_cast<int32_t>(n);
    }
    const int32_t terminal = terminalColumns(stdout);
    return terminal > 0 ? terminal : 80;
}

int32_t XBM_CALL previewRowCallback(uint32_t userData, ImageDescription*, uint8_t* row, uint32_t,
                                    int32_t, int32_t, uint32_t) {
    previewRow(reinterpret_cast<Preview*>(static_cast<uintptr_t>(userData)), row);
    return RES_OK;
}

} // namespace

int commandShow(const XbmModule* module, const CommandLine& line) {
    if (line.files.size() != 1) return usageError("show", "show needs one XBM file");
    const char* file = line.files[0].c_str();
    const bool ascii = line.ascii;
    const int32_t columns = line.columns;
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
    previewStart(&preview, stdout, info.width, columns > 0 ? columns : previewColumns(), ascii);
    printf("%s: %d x %d", file, info.width, info.height);
    if (preview.scale > 1) printf(", shown at 1/%d", preview.scale);
    printf("\n");
    res = hostLoadRows(module, name.c_str(), info.width, info.height, previewRowCallback, &preview);
    previewFinish(&preview);
    if (res == RES_OK) return 0;
    fprintf(stderr, "%s\n", refusal(file, res).c_str());
    return EXIT_REFUSED;
}
