#include "platform/system_error.h"

#include <errno.h>
#include <string.h>

SystemError errnoError(int number) {
    SystemError e;
    e.number = number != 0 ? number : EIO;
    return e;
}

SystemError lastErrnoError() {
    return errnoError(errno);
}

std::string systemReason(const SystemError& e) {
    if (e.native != 0) return nativeReason(e.native);
    if (e.number == EISDIR) return "it is a folder";
    return strerror(e.number);
}

std::string cannotReason(const std::string& what, const SystemError& e) {
    return "cannot " + what + " (" + systemReason(e) + ")";
}

std::string cannotMessage(const std::string& target, const std::string& what,
                          const SystemError& e) {
    return target + ": " + cannotReason(what, e);
}
