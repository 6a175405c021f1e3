// The example host's commands. Each takes the parsed command line and
// answers the exit status.
#pragma once

#include <stdio.h>

#include "cli/options.h"
#include "module_loader.h"

constexpr int EXIT_REFUSED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_NO_MODULE = 3; // the module cannot be found or loaded

int commandInfo(const XbmModule* module, const CommandLine& line);
// load, save and convert
int commandConvert(const XbmModule* module, const CommandLine& line);
int commandShow(const XbmModule* module, const CommandLine& line);

// Usage texts: the whole program's (command null) or one command's.
// Answers false for a command that does not exist.
bool printUsage(FILE* out, const char* command);
// Reports a usage problem, with the command's usage, and answers EXIT_USAGE.
int usageError(const char* command, const char* problem);
