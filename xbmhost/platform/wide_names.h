// Windows only, for the platform's own files: names between the system's
// code page, in which the command line gives them, and UTF-16, which the
// system's wide calls take.
#pragma once

#include <string>

std::wstring wideName(const std::string& name);
std::string narrowName(const std::wstring& name);
