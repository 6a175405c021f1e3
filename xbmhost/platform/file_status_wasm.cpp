// WebAssembly: no names reach a file (see files_wasm.cpp).
#include "platform/file_status.h"

#include <errno.h>

// Fails, yet still sets *kind, so the caller's variable holds a value; the ENOSYS error tells this
// from a file really found missing.
SystemError fileKindOf(const std::string&, bool, FileKind* kind) {
    *kind = FileKind::Missing;
    return errnoError(ENOSYS);
}

SystemError readLink(const std::string&, std::string*) {
    return errnoError(ENOSYS);
}

bool fileIdentity(const std::string&, FileIdentity*) {
    return false;
}

void copyPermissions(const std::string&, const std::string&) {}
