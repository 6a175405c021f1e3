// show: a preview of an XBM file in the terminal.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "base/module_calls.h"
#include "base/numbers.h"
#include "cli/commands.h"
#include "convert/convert.h"
#include "host_session.h"
#include "cli/preview.h"
#include "platform/interrupts.h"
#include "platform/process.h"

namespace {

// COLUMNS, else the terminal's width, else 80.
int32_t previewColumns() {
    // A COLUMNS that is not a whole number from 1 up, such as "0" or "wide", is passed over as if
    // it were not set.
    int64_t n = 0;
    if (const char* columns = getenv("COLUMNS"); columns != nullptr &&
                                                 wholeNumber(columns, 1, INT32_MAX, &n))
        return static_cast<int32_t>(n);
    const int32_t terminal = terminalColumns(stdout);
    return terminal > 0 ? terminal : 80;
}

// Hands one row to the Preview that commandShow gave to hostLoadRows. The position arguments are
// ignored, so the preview relies on the order in which rows arrive.
int32_t XBM_CALL previewRowCallback(uint32_t userData, ImageDescription*, uint8_t* row, uint32_t,
                                    int32_t, int32_t, uint32_t) {
    previewRow(reinterpret_cast<Preview*>(static_cast<uintptr_t>(userData)), row);
    return RES_OK;
}

} // namespace

// An XBM file is shown as the module reads it; any other picture as the XBM
// that save would make of it with the same steps and rule.
int commandShow(const XbmModule* module, const CommandLine& line) {
    if (line.files.size() != 1) return usageError("show", "show needs one XBM file or picture");
    const bool ascii = line.ascii;
    const int32_t columns = line.columns;
    std::string name, message, warnings;
    OpenedInput input;
    TemporaryFile picture;
    bool ok = inputFileOpen(module, line.files[0], &input, &message);
    // This can be checked only after the open, since the file's content decides whether it is an
    // XBM.
    if (ok && input.xbm && !line.toXbmOnly.empty()) {
        return usageError("show", (line.toXbmOnly + " applies to a picture, and " + input.label +
                                   " is an XBM file").c_str());
    }
    // A picture becomes a temporary XBM, and from here on both kinds of input take the same way
    // through path.
    if (ok && !input.xbm) ok = pictureAsXbm(module, input, line.convert, &picture, &message, &warnings);
    fputs(warnings.c_str(), stderr);
    const std::string path = input.xbm ? input.path : picture.path;
    const char* file = input.label.c_str();
    ok = ok && moduleName(path, &name, &message) && xbmInputReadable(path, &message);
    FltFileInfo info;
    // RES_OK stands here for a query that was not made, so it means success only together with ok.
    int32_t res = ok ? queryInfo(module, name, &info) : RES_OK;
    if (ok && res == RES_OK) {
        Preview preview;
        // A width given with --columns wins over the environment and the terminal.
        previewStart(&preview, stdout, info.width, columns > 0 ? columns : previewColumns(), ascii);
        printf("%s: %d x %d", file, info.width, info.height);
        if (preview.scale > 1) printf(", shown at 1/%d", preview.scale);
        printf("\n");
        res = hostLoadRows(module, name.c_str(), info.width, info.height, previewRowCallback,
                           &preview);
        // Called even when the load broke off partway, before the refusal is written.
        previewFinish(&preview);
        if (res == RES_OK) return 0;
    }
    // With ok false the problem arose before the module was asked, and message tells it; otherwise
    // the module's result does.
    fprintf(stderr, "%s\n", ok ? refusal(file, res).c_str() : message.c_str());
    return EXIT_REFUSED;
}
