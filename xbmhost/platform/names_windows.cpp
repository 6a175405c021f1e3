/*
 * Converts names by way of UTF-16: wideName widens from the system's code page, and fromWide
 * narrows to whichever code page its caller picks.
 */
#include "platform/names.h"

#include <windows.h>

#include "platform/wide_names.h"

bool isFolderSeparator(char c) {
    return c == '/' || c == '\\';
}

std::wstring wideName(const std::string& name) {
    const int length = static_cast<int>(name.size());
    // The first call only measures and the second fills. With an explicit length, no terminating
    // null is counted or written.
    const int n = MultiByteToWideChar(CP_ACP, 0, name.data(), length, nullptr, 0);
    std::wstring wide(n > 0 ? static_cast<size_t>(n) : 0, L'\0');
    if (n > 0) MultiByteToWideChar(CP_ACP, 0, name.data(), length, &wide[0], n);
    return wide;
}

namespace {

std::string fromWide(const std::wstring& wide, UINT codePage) {
    const int n = static_cast<int>(wide.size());
    const int m = WideCharToMultiByte(codePage, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
    if (n == 0 || m <= 0) return std::string();
    std::string bytes(static_cast<size_t>(m), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), n, &bytes[0], m, nullptr, nullptr);
    return bytes;
}

} // namespace

std::string narrowName(const std::wstring& name) {
    return fromWide(name, CP_ACP);
}

// A name of the same letters gives the same bytes, and so the same
// identifiers, as on Linux.
std::string nameAsUtf8(const std::string& name) {
    const std::string utf8 = fromWide(wideName(name), CP_UTF8);
    // An empty result, from an empty name or a failed conversion, falls back to the name's own
    // bytes.
    return utf8.empty() ? name : utf8;
}
