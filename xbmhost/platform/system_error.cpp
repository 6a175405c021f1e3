/*
 * Captures a failed call's error as a value and later words it for a message. cannotMessage builds
 * on cannotReason, which asks systemReason, which passes native codes to nativeReason. Since the
 * number is copied out of errno first, later calls may change errno without altering the message.
 */
#include "platform/system_error.h"

#include <errno.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

#if !defined(_WIN32)
// strerror is not safe on the batch's threads: its text may live in one
// buffer for all. glibc's strerror_r answers its text, the POSIX one fills
// the buffer given; either is read here.
[[maybe_unused]] const char* reasonText(int answer, const char* buffer) {
    // Chosen when strerror_r returns int (POSIX); the pointer overload takes glibc's, whose text
    // may lie outside the buffer.
    return answer == 0 ? buffer : "unknown error";
}
[[maybe_unused]] const char* reasonText(const char* text, const char*) {
    return text;
}
#endif

} // namespace

SystemError errnoError(int number) {
    SystemError e;
    // A 0 would make failed() report success.
    e.number = number != 0 ? number : EIO;
    return e;
}

SystemError lastErrnoError() {
    return errnoError(errno);
}

std::string nativeReason(unsigned long code) {
#if defined(_WIN32)
    wchar_t text[256];
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, text, 256, nullptr);
    if (n == 0) return "Windows error " + std::to_string(code);
    // A UTF-16 unit takes at most 3 bytes in UTF-8, so 256 units fit in 768.
    char utf8[768];
    const int length = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(n), utf8,
                                           sizeof utf8, nullptr, nullptr);
    std::string reason(utf8, length > 0 ? static_cast<size_t>(length) : 0);
    // System texts end like ".\r\n", which would break the line inside cannotReason's parentheses.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' ||
                               reason.back() == '.' || reason.back() == ' '))
        reason.pop_back();
    return reason;
#else
    return "error " + std::to_string(code);
#endif
}

std::string systemReason(const SystemError& e) {
    // A native code wins over number when both are set.
    if (e.native != 0) return nativeReason(e.native);
    if (e.number == EISDIR) return "it is a folder";
    char buffer[256] = {};
#if defined(_WIN32)
    if (strerror_s(buffer, sizeof buffer, e.number) != 0) return "unknown error";
    return buffer;
#else
    return reasonText(strerror_r(e.number, buffer, sizeof buffer), buffer);
#endif
}

std::string cannotReason(const std::string& what, const SystemError& e) {
    return "cannot " + what + " (" + systemReason(e) + ")";
}

std::string cannotMessage(const std::string& target, const std::string& what,
                          const SystemError& e) {
    // For "a", "open" and EISDIR: "a: cannot open (it is a folder)".
    return target + ": " + cannotReason(what, e);
}
