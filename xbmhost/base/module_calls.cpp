/*
 * Checks whether a path can be named to the module and opened, passes the query on, and turns
 * result codes and system errors into messages.
 */
#include "base/module_calls.h"

#include <string.h>

#include "module_names.h"
#include "base/file_names.h"
#include "platform/files.h"
#include "result_text.h"

std::string refusalReason(int32_t code) {
    return std::string(xbmResultName(code)) + " (" + xbmResultMeaning(code) + ")";
}

std::string refusal(const std::string& file, int32_t code) {
    return file + ": " + refusalReason(code);
}

bool moduleName(const std::string& path, std::string* name, std::string* message) {
    if (hostNameForModule(path, name)) return true;
    *message = path + ": a name holding a backslash cannot be handed to the module here";
    return false;
}

int32_t queryInfo(const XbmModule* module, const std::string& name, FltFileInfo* info) {
    // Zeroed first, so values of an earlier query cannot linger when this one is refused.
    memset(info, 0, sizeof *info);
    return hostQueryInfo(module, name.c_str(), info, nullptr);
}

bool xbmInputReadable(const std::string& path, std::string* message) {
    const SystemError e = checkReadable(path);
    // message is written only on failure, so callers go by the result.
    if (!failed(e)) return true;
    *message = cannotMessage(path, "open the file", e);
    return false;
}
