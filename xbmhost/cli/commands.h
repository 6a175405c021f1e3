// The example host's commands. Each takes the arguments after its name and
// answers the exit status.
#pragma once

#include "module_loader.h"

constexpr int EXIT_REFUSED = 1;
constexpr int EXIT_USAGE = 2;
constexpr int EXIT_NO_MODULE = 3; // the module cannot be found or loaded

int commandInfo(const XbmModule* module, int argc, char** argv);
int commandLoad(const XbmModule* module, int argc, char** argv);
int commandSave(const XbmModule* module, int argc, char** argv);
int commandConvert(const XbmModule* module, int argc, char** argv);
int commandShow(const XbmModule* module, int argc, char** argv);

// Usage texts: the whole program's (command null) or one command's.
// Answers false for a command that does not exist.
bool printUsage(FILE* out, const char* command);
// Reports a usage problem, with the command's usage, and answers EXIT_USAGE.
int usageError(const char* command, const char* problem);
