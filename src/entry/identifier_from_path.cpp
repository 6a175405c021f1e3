#include <string.h>

#include "entry/entry.h"

namespace {

// Blanks and full stops, and every byte the line reader would refuse or fold
// (controls, tab, DEL and non-ASCII), become underscores: the names written
// must read back.
bool staysInIdentifier(uint8_t c) {
    return c >= 0x21 && c <= 0x7E && c != '.';
}

} // namespace

void xbmIdentifierFromPath(const char* fileName, char* identifier) {
    const char* component = strrchr(fileName, '\\');
    component = component != nullptr ? component + 1 : fileName;

    // Longer components are shortened to what the writer formats whole.
    size_t length = 0;
    while (length < XBM_MAX_IDENTIFIER && component[length] != '\0')
        ++length;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t c = static_cast<uint8_t>(component[i]);
        identifier[i] = staysInIdentifier(c) ? static_cast<char>(c) : '_';
    }
    identifier[length] = '\0';
}
