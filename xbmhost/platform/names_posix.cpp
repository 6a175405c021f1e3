/*
 * Only '/' separates folders here, and a name's bytes pass through unchanged.
 */
#include "platform/names.h"

bool isFolderSeparator(char c) {
    return c == '/';
}

std::string nameAsUtf8(const std::string& name) {
    return name;
}
