// How the platform spells file names.
#pragma once

#include <string>

// '/', and on Windows '\' as well.
bool isFolderSeparator(char c);
// The name's bytes in UTF-8: as given on POSIX, where the command line holds
// them already; on Windows, where it holds the system's code page, converted.
std::string nameAsUtf8(const std::string& name);
