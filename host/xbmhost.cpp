// xbmhost: an example host for the XBM filter module. It loads the module at
// run time, as an imaging library would, and inspects, converts and previews
// XBM files through the module's three entry points.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <sys/ioctl.h>
#include <unistd.h>
#endif

#include "host_session.h"
#include "pbm.h"
#include "preview.h"
#include "result_text.h"
#include "xbmfilter_version.h"

// The module's folder from this program's, in an installed tree.
#ifndef XBM_MODULE_FROM_EXAMPLE
#define XBM_MODULE_FROM_EXAMPLE ""
#endif

namespace {

// Returned by the command functions and passed on by main as the exit status. EXIT_USAGE also
// covers a module that cannot be found or opened.
constexpr int EXIT_REFUSED = 1;
constexpr int EXIT_USAGE = 2;

const char USAGE[] =
    "usage: xbmhost [--module PATH] COMMAND ARGS...\n"
    "       xbmhost --version         this program's version and the module it loads\n"
    "\n"
    "  info FILE...              size of each XBM file, or why the module refuses it\n"
    "  load FILE.xbm OUT.pbm     decode to a raw (P4) PBM; OUT '-' is standard output\n"
    "  save IN.pbm OUT.xbm       encode a P1 or P4 PBM as XBM\n"
    "        --descending          rows in descending order (source view code 2)\n"
    "        --invert              inverted values (colour information byte 0)\n"
    "  show FILE.xbm             preview in the terminal with half-block characters\n"
    "        --ascii               plain ASCII characters instead\n"
    "        --columns N           at most N characters a line (default: the terminal's)\n"
    "\n"
    "The module is libxbmfilter.so (xbmfilter.dll on Windows) beside this program\n"
    "or in the installed tree's module folder, or the path in --module or in the\n"
    "XBMFILTER_MODULE environment setting.\n"
    "Exit status: 0 success, 1 the module or the input refused a file, 2 usage.\n";

// A null problem means that help was asked for: the text goes to standard output and the status is
// 0. With a problem both go to standard error and the status is 2, so callers can return the
// result directly.
int usage(const char* problem) {
    if (problem != nullptr) fprintf(stderr, "xbmhost: %s\n\n", problem);
    fputs(USAGE, problem != nullptr ? stderr : stdout);
    return problem != nullptr ? EXIT_USAGE : 0;
}

int refused(const char* file, int32_t code) {
    fprintf(stderr, "%s: %s (%s)\n", file, xbmResultName(code), xbmResultMeaning(code));
    return EXIT_REFUSED;
}

// Looks only at what follows the command. main asks before it opens the module, so help works
// without one.
bool wantsHelp(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) return true;
    }
    return false;
}

// A refused file does not stop the loop: the files after it are still reported, and the status
// stays 1 once any was refused. Refusals are part of the answer here and go to standard output,
// unlike those printed by refused.
int commandInfo(const XbmModule* module, int argc, char** argv) {
    if (argc < 1) return usage("info needs at least one file");
    int status = 0;
    for (int i = 0; i < argc; ++i) {
        FltFileInfo info;
        memset(&info, 0, sizeof info);
        int32_t position = 0;
        const int32_t res = hostQueryInfo(module, argv[i], &info, &position);
        if (res == RES_OK) {
            printf("%s: %d x %d, %u bit per pixel, image size %u bytes\n", argv[i], info.width,
                   info.height, info.bitsPerPixel, info.imageSize);
        } else {
            printf("%s: refused: %s (%s)\n", argv[i], xbmResultName(res), xbmResultMeaning(res));
            status = EXIT_REFUSED;
        }
    }
    return status;
}

// Rows go straight from the module to the output: the host keeps none.
struct PbmSink {
    FILE* out;
    int32_t width;
    // Tells a failed write from a refusal by the module, which commandLoad reports against
    // different files.
    bool failed;
};

int32_t XBM_CALL writePbmRow(uint32_t userData, ImageDescription*, uint8_t* row, uint32_t, int32_t,
                             int32_t, uint32_t) {
    // userData stands for the sink that commandLoad hands to hostLoadRows. The sink must therefore
    // outlive that call, which it does as a local of commandLoad.
    PbmSink* sink = reinterpret_cast<PbmSink*>(static_cast<uintptr_t>(userData));
    if (!pbmWriteRow(sink->out, row, sink->width)) {
        sink->failed = true;
        return RES_SHORT_WRITE;
    }
    return RES_OK;
}

// Returns 0 when info is filled in, otherwise the exit status after the reason has been printed.
// Callers return any other value than 0 at once.
int queryOrRefuse(const XbmModule* module, const char* file, FltFileInfo* info) {
    memset(info, 0, sizeof *info);
    int32_t position = 0;
    const int32_t res = hostQueryInfo(module, file, info, &position);
    return res == RES_OK ? 0 : refused(file, res);
}

int commandLoad(const XbmModule* module, int argc, char** argv) {
    if (argc != 2) return usage("load needs an XBM file and an output PBM file");
    FltFileInfo info;
    // The query comes before fopen, which empties an existing file: an input refused here leaves
    // the output untouched.
    if (int status = queryOrRefuse(module, argv[0], &info)) return status;

    const bool toStdout = strcmp(argv[1], "-") == 0;
    FILE* out = toStdout ? stdout : fopen(argv[1], "wb");
    if (out == nullptr) {
        fprintf(stderr, "%s: cannot create the file\n", argv[1]);
        return EXIT_REFUSED;
    }
#if defined(_WIN32)
    if (toStdout) _setmode(_fileno(stdout), _O_BINARY);
#endif
    // The header is written while the sink is set up. If that fails, failed starts out true and
    // the module is not asked for any rows.
    PbmSink sink = {out, info.width, !pbmWriteHeader(out, info.width, info.height)};
    const int32_t res =
        sink.failed ? RES_SHORT_WRITE
                    : hostLoadRows(module, argv[0], info.width, info.height, writePbmRow, &sink);
    // Buffered bytes may reach the file only now, so a full disk can show up here after every row
    // seemed to succeed. Standard output is flushed but left open, as main flushes it again.
    const bool closed = toStdout ? fflush(out) == 0 : fclose(out) == 0;
    if (res == RES_OK && closed) return 0;
    // A partly written file is removed, whichever side failed. What has gone to standard output
    // cannot be taken back.
    if (!toStdout) remove(argv[1]);
    // Write failures are tested first: res may then hold only the code that writePbmRow returned,
    // and the input would be blamed for a fault of the output.
    if (sink.failed || !closed) {
        fprintf(stderr, "%s: writing the PBM file failed\n", argv[1]);
        return EXIT_REFUSED;
    }
    return refused(argv[0], res);
}

int commandSave(const XbmModule* module, int argc, char** argv) {
    HostSaveOptions options;
    const char* files[2] = {nullptr, nullptr};
    int count = 0;
    // Options may stand before, between or after the two names. Only a double dash marks an
    // option, so a lone "-" is taken as a name, and as the first name it means standard input.
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "--descending") == 0) {
            options.sourceViewCode = 2;
        } else if (strcmp(argv[i], "--invert") == 0) {
            options.colourByte = 0;
        } else if (argv[i][0] == '-' && argv[i][1] == '-') {
            return usage("save: unknown option");
        } else if (count < 2) {
            files[count++] = argv[i];
        } else {
            return usage("save needs one PBM file and one output XBM file");
        }
    }
    if (count != 2) return usage("save needs one PBM file and one output XBM file");
    FILE* in = strcmp(files[0], "-") == 0 ? stdin : fopen(files[0], "rb");
    if (in == nullptr) {
        fprintf(stderr, "%s: cannot open the file\n", files[0]);
        return EXIT_REFUSED;
    }
#if defined(_WIN32)
    if (in == stdin) _setmode(_fileno(stdin), _O_BINARY);
#endif
    HostBitmap image;
    std::string error;
    // The whole picture is read and checked before hostSaveImage is called, so a bad PBM is
    // refused before the output name is used.
    const bool ok = pbmRead(in, &image, &error);
    if (in != stdin) fclose(in);
    if (!ok) {
        fprintf(stderr, "%s: %s\n", files[0], error.c_str());
        return EXIT_REFUSED;
    }
    // The module reads any declaration that holds "short" as 16-bit values, so
    // an identifier holding it would not load back as it was saved.
    const char* component = strrchr(files[1], '\\');
    // The test covers the text from the last backslash on, or the whole name if it has none. It
    // only warns: the file is saved all the same.
    if (strstr(component != nullptr ? component : files[1], "short") != nullptr) {
        fprintf(stderr,
                "xbmhost: warning: %s: a name holding \"short\" loads back as 16-bit values\n",
                files[1]);
    }
    const int32_t res = hostSaveImage(module, files[1], image, options);
    return res == RES_OK ? 0 : refused(files[1], res);
}

// A positive COLUMNS setting wins, then the width of the terminal on standard output, then 80.
// atoi gives 0 for text that is no number, so such a setting is passed over.
int32_t terminalColumns() {
    if (const char* columns = getenv("COLUMNS")) {
        const int32_t n = atoi(columns);
        if (n > 0) return n;
    }
#if !defined(_WIN32)
    struct winsize size;
    // Fails when standard output is a file or a pipe, which leads to the 80 below.
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
#endif
    return 80;
}

int32_t XBM_CALL previewRowCallback(uint32_t userData, ImageDescription*, uint8_t* row, uint32_t,
                                    int32_t, int32_t, uint32_t) {
    previewRow(reinterpret_cast<Preview*>(static_cast<uintptr_t>(userData)), row);
    return RES_OK;
}

int commandShow(const XbmModule* module, int argc, char** argv) {
    bool ascii = false;
    // 0 means not given: the terminal is then asked for its width.
    int32_t columns = 0;
    const char* file = nullptr;
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "--ascii") == 0) {
            ascii = true;
        } else if (strcmp(argv[i], "--columns") == 0 && i + 1 < argc) {
            // Takes the next argument as the value, so the loop does not see it as a file name.
            // Text that is no number becomes 0 and is refused.
            columns = atoi(argv[++i]);
            if (columns < 1) return usage("show: --columns needs a positive number");
        } else if (file == nullptr && argv[i][0] != '-') {
            // One name only, and none that begins with a dash: a second name or an unknown option
            // ends in the usage text.
            file = argv[i];
        } else {
            return usage("show needs one XBM file");
        }
    }
    if (file == nullptr) return usage("show needs one XBM file");
    FltFileInfo info;
    if (int status = queryOrRefuse(module, file, &info)) return status;
    Preview preview;
    // The preview is started before the title is printed, because the title reads preview.scale.
    // The rows follow through previewRowCallback, which gets this same object.
    previewStart(&preview, stdout, info.width, columns > 0 ? columns : terminalColumns(), ascii);
    printf("%s: %d x %d", file, info.width, info.height);
    if (preview.scale > 1) printf(", shown at 1/%d", preview.scale);
    printf("\n");
    const int32_t res =
        hostLoadRows(module, file, info.width, info.height, previewRowCallback, &preview);
    // Runs after a failed load too, before the refusal is printed.
    previewFinish(&preview);
    return res == RES_OK ? 0 : refused(file, res);
}

} // namespace

// Arguments are settled first, then the module is found and opened, and then one command runs.
// Mistakes in the command name are thus reported even where no module is installed.
int main(int argc, char** argv) {
#if defined(_WIN32)
    // Line ends as on every other platform: the same bytes for the same answers.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
#endif
    int i = 1;
    std::string modulePath;
    if (const char* setting = getenv("XBMFILTER_MODULE")) modulePath = setting;
    // Comes after the environment setting and so overrides it; when --module is repeated, the last
    // path counts.
    while (i < argc && strcmp(argv[i], "--module") == 0) {
        if (i + 1 >= argc) return usage("--module needs a path");
        modulePath = argv[i + 1];
        i += 2;
    }
    if (i >= argc) return usage("no command given");
    const char* command = argv[i++];
    const bool version = strcmp(command, "--version") == 0;
    // Printed before the module is opened, so the program's own version appears even if opening
    // fails.
    if (version) printf("xbmhost %s\n", XBMFILTER_VERSION);
    if (strcmp(command, "--help") == 0 || strcmp(command, "-h") == 0 ||
        strcmp(command, "help") == 0) {
        return usage(nullptr);
    }
    // The choice of command at the end relies on this test: its last branch runs show for whatever
    // name is left.
    if (!version && strcmp(command, "info") != 0 && strcmp(command, "load") != 0 &&
        strcmp(command, "save") != 0 && strcmp(command, "show") != 0) {
        return usage("unknown command");
    }
    if (wantsHelp(argc - i, argv + i)) return usage(nullptr);

    char beside[4096];
    // Reached with an empty path when neither --module nor the environment names one; an empty
    // setting counts as none.
    if (modulePath.empty()) {
        if (!xbmModuleNearProgram(XBM_MODULE_FROM_EXAMPLE, beside, sizeof beside)) {
            fprintf(stderr, "xbmhost: cannot find the module beside the program; use --module\n");
            return EXIT_USAGE;
        }
        modulePath = beside;
    }
    XbmModule module;
    char error[512];
    if (!xbmModuleOpen(modulePath.c_str(), &module, error, sizeof error)) {
        fprintf(stderr, "xbmhost: %s\n", error);
        return EXIT_USAGE;
    }
    int status;
    if (version) {
        char loaded[4096];
        // Shows the file name reported for the loaded module, or the path used to open it when no
        // name can be had.
        printf("module: %s\n",
               xbmModuleFileName(&module, loaded, sizeof loaded) ? loaded : modulePath.c_str());
        status = 0;
    } else if (strcmp(command, "info") == 0)
        status = commandInfo(&module, argc - i, argv + i);
    else if (strcmp(command, "load") == 0)
        status = commandLoad(&module, argc - i, argv + i);
    else if (strcmp(command, "save") == 0)
        status = commandSave(&module, argc - i, argv + i);
    else
        status = commandShow(&module, argc - i, argv + i);
    fflush(stdout);
    // Closed only after the command has returned, since the commands call into the module through
    // this object. The returns above need no close, as no module is open there.
    xbmModuleClose(&module);
    return status;
}
