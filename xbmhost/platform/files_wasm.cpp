// WebAssembly: the converter there is handed bytes, never a name; no file can
// be reached, and every call says so.
#include "platform/files.h"

#include <errno.h>

namespace {

SystemError noFiles() {
    return errnoError(ENOSYS);
}

} // namespace

std::string nativeReason(unsigned long code) {
    return "error " + std::to_string(code);
}

SystemError createExclusive(const std::string&, FILE**) {
    return noFiles();
}

SystemError openStream(const std::string&, const char*, FILE**) {
    return noFiles();
}

SystemError checkReadable(const std::string&) {
    return noFiles();
}

SystemError syncStream(FILE*) {
    return noFiles();
}

SystemError readTail(const std::string&, size_t, bool, char*, size_t*) {
    return noFiles();
}

SystemError makePrivateFolder(const std::string&) {
    return noFiles();
}

SystemError removeFolder(const std::string&) {
    return noFiles();
}

SystemError removeFile(const std::string&) {
    return noFiles();
}

SystemError renameOver(const std::string&, const std::string&) {
    return noFiles();
}
