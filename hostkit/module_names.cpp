/*
 * Converts each slash of a path to a backslash, building a copy first so name may point at path
 * itself.
 */
#include "module_names.h"

bool hostNameForModule(const std::string& path, std::string* name) {
#if !defined(_WIN32)
    if (path.find('\\') != std::string::npos) return false;
#endif
    std::string named = path;
    for (char& c : named) {
        if (c == '/') c = '\\';
    }
    *name = named;
    return true;
}
