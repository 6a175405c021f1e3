// Loads the filter module at run time, as a host does: by path, entry points by name or ordinal.
#pragma once

#include "xbmfilter.h"

struct XbmModule {
    void* library;
    FltInfoFunction info;
    FltLoadFunction load;
    FltSaveFunction save;
};

// The module's file name next to the programs: xbmfilter.dll or libxbmfilter.so.
const char* xbmModuleDefaultPath();

// The module's path near the running program: beside it (a build tree), or
// else in relativeFolder from the program's folder (an installed tree), the
// first that exists. With neither there, the path beside the program.
bool xbmModuleNearProgram(const char* relativeFolder, char* path, size_t capacity);

// The full path of the file the module was loaded from.
bool xbmModulePath(const XbmModule* module, char* path, size_t capacity);

// The module's release ("1.0.0", "1.0.0+git20261225.153012.abc1234"), from its
// version resource on Windows and its packaging-metadata note on Linux. False
// when the file records none.
bool xbmModuleVersion(const XbmModule* module, char* version, size_t capacity);

// Opens the module and resolves its three entry points: by ordinal (100 to
// 102) on Windows, by name elsewhere. Returns false
// and writes a reason into error (capacity bytes) when that fails.
bool xbmModuleOpen(const char* path, XbmModule* module, char* error, size_t capacity);

// The address of an export by ordinal (Windows only; null elsewhere).
void* xbmModuleByOrdinal(const XbmModule* module, uint16_t ordinal);

void xbmModuleClose(XbmModule* module);
