// The module's calls as every command makes them: the name a file is handed
// under, the query, and the line that reports a refusal.
#pragma once

#include <stdint.h>

#include <string>

#include "host_session.h"

// "RES_NAME (meaning)": the module's reason
std::string refusalReason(int32_t code);
// "FILE: RES_NAME (meaning)"
std::string refusal(const std::string& file, int32_t code);

// The name to hand the module for path; false with *message (the same for
// every command) when the module cannot be handed it.
bool moduleName(const std::string& path, std::string* name, std::string* message);

// True when the XBM file path can be opened for reading; false with *message
// ("PATH: cannot open the file (REASON)") naming the system's reason, which
// the module's own refusal (RES_OPEN_FAILED, RES_READ_FAILED) does not give.
// The module is handed only files that pass.
bool xbmInputReadable(const std::string& path, std::string* message);

// What the module says of the file named name (as moduleName gives it): info
// zeroed, then filled when the answer is RES_OK.
int32_t queryInfo(const XbmModule* module, const std::string& name, FltFileInfo* info);
