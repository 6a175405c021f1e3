// xbmhost: an example host for the XBM filter module. It loads the module at
// run time, as an imaging library would, and inspects, converts and previews
// XBM files through the module's three entry points.
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <exception>
#include <string>

#include "cli/commands.h"
#include "cli/options.h"
#include "platform/interrupts.h"
#include "platform/process.h"
#include "platform/system_error.h"
#include "xbmfilter_version.h"

// The module's folder from this program's, in an installed tree.
#ifndef XBM_MODULE_FROM_EXAMPLE
#define XBM_MODULE_FROM_EXAMPLE ""
#endif

namespace {

int help(const CommandLine& line) {
    const char* command = commandName(line.command);
    if (line.command == Command::Help) {
        if (line.files.empty()) return printUsage(stdout, nullptr), 0;
        if (line.files.size() == 1 && printUsage(stdout, line.files[0].c_str())) return 0;
        if (line.files.size() > 1) return usageError("help", "help describes one command");
        return usageError(nullptr, ("help: unknown command '" + line.files[0] + "'").c_str());
    }
    printUsage(stdout, command);
    return 0;
}

// The module from --module, XBMFILTER_MODULE, or beside the program.
bool openModule(const CommandLine& line, XbmModule* module, std::string* opened) {
    std::string path = line.module;
    if (!line.moduleGiven) {
        if (const char* setting = getenv("XBMFILTER_MODULE")) path = setting;
    }
    char near[4096];
    if (path.empty()) {
        if (!xbmModuleNearProgram(XBM_MODULE_FROM_EXAMPLE, near, sizeof near)) {
            fprintf(stderr, "xbmhost: cannot find the module beside the program; use --module\n");
            return false;
        }
        path = near;
    }
    char error[512];
    if (!xbmModuleOpen(path.c_str(), module, error, sizeof error)) {
        fprintf(stderr, "xbmhost: %s\n", error);
        return false;
    }
    *opened = path;
    return true;
}

void printVersions(const XbmModule* module, const std::string& path) {
    char loaded[4096];
    printf("module: %s\n", xbmModulePath(module, loaded, sizeof loaded) ? loaded : path.c_str());
    char release[128];
    printf("module version: %s\n",
           xbmModuleVersion(module, release, sizeof release) ? release : "not recorded");
}

int run(const XbmModule* module, const CommandLine& line) {
    switch (line.command) {
    case Command::Info:
        return commandInfo(module, line);
    case Command::Show:
        return commandShow(module, line);
    default:
        return commandConvert(module, line);
    }
}

int standardOutputFailed(int error) {
    if (error != 0) {
        fprintf(stderr, "xbmhost: cannot write to standard output: %s\n",
                systemReason(errnoError(error)).c_str());
    } else {
        fprintf(stderr, "xbmhost: cannot write to standard output\n");
    }
    return EXIT_REFUSED;
}

// The exit status once standard output is written out: an answer that cannot
// be written is a failure too (a full disk, a closed pipe).
int answered(int status) {
    const bool flushed = fflush(stdout) == 0;
    const int error = errno;
    if (flushed && !ferror(stdout)) return status;
    const int failed = standardOutputFailed(flushed ? 0 : error);
    return status == 0 ? failed : status;
}

} // namespace

int main(int argc, char** argv) {
    // Line ends as on every other platform: the same bytes for the same answers.
    binaryMode(stdout);
    binaryMode(stderr);
    interruptsCatch();
    CommandLine line;
    std::string problem;
    if (!parseCommandLine(argc, argv, &line, &problem))
        return usageError(commandName(line.command), problem.c_str());
    if (line.help || line.command == Command::Help) return answered(help(line));
    if (line.command == Command::None && !line.version)
        return usageError(nullptr, "no command given");
    if (line.version) printf("xbmhost %s\n", XBMFILTER_VERSION);

    XbmModule module;
    std::string modulePath;
    if (!openModule(line, &module, &modulePath)) return EXIT_NO_MODULE;
    int status = 0;
    if (line.version) {
        printVersions(&module, modulePath);
    } else {
        // The last net under the commands, which catch their own: nothing a
        // file holds ends the program with an uncaught exception.
        try {
            status = run(&module, line);
        } catch (const std::exception& e) {
            fprintf(stderr, "xbmhost: %s\n", e.what());
            status = EXIT_REFUSED;
        }
    }
    if (interrupted()) interruptsFinish();
    // The module stays loaded: the system unloads it as the process ends.
    return answered(status);
}
