// xbmhost: an example host for the XBM filter module. It loads the module at
// run time, as an imaging library would, and inspects, converts and previews
// XBM files through the module's three entry points.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <exception>
#include <string>

#include "cli/commands.h"
#include "platform/interrupts.h"
#include "platform/process.h"
#include "xbmfilter_version.h"

// The module's folder from this program's, in an installed tree.
#ifndef XBM_MODULE_FROM_EXAMPLE
#define XBM_MODULE_FROM_EXAMPLE ""
#endif

namespace {

bool wantsHelp(int argc, char** argv) {
    for (int i = 0; i < argc; ++i) {
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) return true;
    }
    return false;
}

int help(int argc, char** argv) {
    if (argc == 0) return printUsage(stdout, nullptr), 0;
    if (printUsage(stdout, argv[0])) return 0;
    return usageError(nullptr, ("help: unknown command '" + std::string(argv[0]) + "'").c_str());
}

} // namespace

int main(int argc, char** argv) {
    // Line ends as on every other platform: the same bytes for the same answers.
    binaryMode(stdout);
    binaryMode(stderr);
    interruptsCatch();
    int i = 1;
    std::string modulePath;
    if (const char* setting = getenv("XBMFILTER_MODULE")) modulePath = setting;
    while (i < argc && strcmp(argv[i], "--module") == 0) {
        if (i + 1 >= argc) return usageError(nullptr, "--module needs a path");
        modulePath = argv[i + 1];
        i += 2;
    }
    if (i >= argc) return usageError(nullptr, "no command given");
    const char* command = argv[i++];
    if (strcmp(command, "--help") == 0 || strcmp(command, "-h") == 0 ||
        strcmp(command, "help") == 0) {
        return help(argc - i, argv + i);
    }
    const bool version = strcmp(command, "--version") == 0;
    if (version) printf("xbmhost %s\n", XBMFILTER_VERSION);
    int (*run)(const XbmModule*, int, char**) = nullptr;
    if (strcmp(command, "info") == 0) run = commandInfo;
    if (strcmp(command, "load") == 0) run = commandLoad;
    if (strcmp(command, "save") == 0) run = commandSave;
    if (strcmp(command, "convert") == 0) run = commandConvert;
    if (strcmp(command, "show") == 0) run = commandShow;
    if (run == nullptr && !version)
        return usageError(nullptr, ("unknown command '" + std::string(command) + "'").c_str());
    if (!version && wantsHelp(argc - i, argv + i)) return printUsage(stdout, command), 0;

    char near[4096];
    if (modulePath.empty()) {
        if (!xbmModuleNearProgram(XBM_MODULE_FROM_EXAMPLE, near, sizeof near)) {
            fprintf(stderr, "xbmhost: cannot find the module beside the program; use --module\n");
            return EXIT_NO_MODULE;
        }
        modulePath = near;
    }
    XbmModule module;
    char error[512];
    if (!xbmModuleOpen(modulePath.c_str(), &module, error, sizeof error)) {
        fprintf(stderr, "xbmhost: %s\n", error);
        return EXIT_NO_MODULE;
    }
    int status = 0;
    if (version) {
        char loaded[4096];
        printf("module: %s\n",
               xbmModulePath(&module, loaded, sizeof loaded) ? loaded : modulePath.c_str());
        char release[128];
        printf("module version: %s\n",
               xbmModuleVersion(&module, release, sizeof release) ? release : "not recorded");
    } else {
        // The last net under the commands, which catch their own: nothing a
        // file holds ends the program with an uncaught exception.
        try {
            status = run(&module, argc - i, argv + i);
        } catch (const std::exception& e) {
            fprintf(stderr, "xbmhost: %s\n", e.what());
            status = EXIT_REFUSED;
        }
    }
    if (interrupted()) interruptsFinish();
    // An answer that cannot be written is a failure too (a full disk, a closed pipe).
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fprintf(stderr, "xbmhost: cannot write to standard output\n");
        if (status == 0) status = EXIT_REFUSED;
    }
    // The module stays loaded: the system unloads it as the process ends.
    return status;
}
