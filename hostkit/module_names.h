// The name a host hands the module for a file.
#pragma once

#include <string>

// The module names a saved image after the text that follows the name's last
// backslash, and hands the whole name to the kernel's krnOpen. So folders are
// separated by backslashes on every platform: *name is path with each '/'
// made '\'. The stand-in kernel reads a backslash as a folder separator on
// POSIX too; there a name holding a backslash of its own would name another
// file, and cannot be handed over: false, *name untouched.
bool hostNameForModule(const std::string& path, std::string* name);
