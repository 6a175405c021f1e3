#include <stdlib.h>
#include <string.h>

#include "host/kernel.h"
#include "reader/char_class.h"
#include "reader/reader.h"
#include "xbmfilter.h"

namespace {

struct DefineLine {
    const char* name;
    uint32_t nameLength;
    const char* value;
};

// Splits the text after "#define" into its name and value tokens. The
// tokenising state is these locals alone, so scans may run side by side.
bool splitDefine(const char* afterDefine, DefineLine* out) {
    const uint8_t* p = reinterpret_cast<const uint8_t*>(afterDefine);
    while (*p != 0 && xbmIsNameSeparator(*p))
        ++p;
    if (*p == 0) return false;
    const uint8_t* name = p;
    while (*p != 0 && !xbmIsNameSeparator(*p))
        ++p;
    const uint32_t nameLength = static_cast<uint32_t>(p - name);
    while (*p != 0 && xbmIsValueSeparator(*p))
        ++p;
    if (*p == 0) return false;
    out->name = reinterpret_cast<const char*>(name);
    out->nameLength = nameLength;
    out->value = reinterpret_cast<const char*>(p);
    return true;
}

bool suffixIs(const char* suffix, uint32_t length, const char* word) {
    return strlen(word) == length && memcmp(suffix, word, length) == 0;
}

// Applies one define line; a failed copy of the identifier is the only error.
int32_t applyDefine(const DefineLine& define, XbmHeader* header, char** identifierCopy) {
    const char* underscore = nullptr;
    for (uint32_t i = 0; i < define.nameLength; ++i) {
        if (define.name[i] == '_') underscore = define.name + i;
    }
    if (underscore == nullptr) return RES_OK;

    if (*identifierCopy == nullptr) {
        // The first define with a name, a value and an underscore fixes the identifier.
        const size_t length = static_cast<size_t>(underscore - define.name);
        char* copy = static_cast<char*>(malloc(length + 1));
        if (copy == nullptr) return RES_NO_MEMORY;
        memcpy(copy, define.name, length);
        copy[length] = '\0';
        *identifierCopy = copy;
        header->identifier = copy;
    }

    const char* suffix = underscore + 1;
    const uint32_t suffixLength = define.nameLength - static_cast<uint32_t>(suffix - define.name);
    if (suffixIs(suffix, suffixLength, "width")) {
        header->width = xbmParseInteger(define.value, nullptr);
    } else if (suffixIs(suffix, suffixLength, "height")) {
        header->height = xbmParseInteger(define.value, nullptr);
    }
    return RES_OK;
}

// Reads lines until one holds "{"; returns the file offset of the byte after it.
int32_t findOpeningBrace(int32_t handle, char* line, int32_t consumed, int32_t* dataOffset) {
    const char* brace = strchr(line, '{');
    while (brace == nullptr) {
        const int32_t res = xbmReadLine(handle, line, XBM_LINE_CAPACITY, &consumed);
        if (res != RES_OK) return res;
        brace = strchr(line, '{');
    }
    const int32_t afterLine = krnSeek(handle, 0, KRN_SEEK_CURRENT);
    if (afterLine < 0) return RES_SEEK_FAILED;
    // Character k of the line stands at afterLine - consumed + k.
    *dataOffset = afterLine - consumed + static_cast<int32_t>(brace - line) + 1;
    return RES_OK;
}

int32_t scanLines(int32_t handle, XbmHeader* header, char** identifierCopy) {
    char line[XBM_LINE_CAPACITY];
    // Identifier (at most 245 characters, see below) + "_bits" + NUL.
    char searchText[XBM_LINE_CAPACITY];
    for (;;) {
        int32_t consumed = 0;
        int32_t res = xbmReadLine(handle, line, XBM_LINE_CAPACITY, &consumed);
        if (res != RES_OK) return res;

        const char* define = strstr(line, "#define");
        if (define != nullptr) {
            DefineLine parts;
            if (!splitDefine(define + 7, &parts)) continue;
            res = applyDefine(parts, header, identifierCopy);
            if (res != RES_OK) return res;
            continue;
        }
        if (*identifierCopy == nullptr) continue;

        // The identifier came from a line of at most 255 characters that also
        // held "#define", a blank-free name and a value: it has at most 245
        // characters, so the search text always fits.
        const size_t identifierLength = strlen(*identifierCopy);
        memcpy(searchText, *identifierCopy, identifierLength);
        memcpy(searchText + identifierLength, "_bits", 6);
        if (strstr(line, searchText) == nullptr) continue;

        if (strstr(line, "short") != nullptr) {
            header->elementKind = XBM_ELEMENT_16;
        } else if (strstr(line, "char") != nullptr) {
            header->elementKind = XBM_ELEMENT_8;
        } else {
            return RES_NOT_XBM;
        }
        res = findOpeningBrace(handle, line, consumed, &header->dataOffset);
        if (res != RES_OK) return res;
        // Zero, negative and undefined dimensions describe no image.
        if (header->width <= 0 || header->height <= 0) return RES_NOT_XBM;
        return RES_OK;
    }
}

} // namespace

int32_t xbmScanHeader(int32_t handle, XbmHeader* header) {
    memset(header, 0, sizeof *header);
    const int32_t entry = krnSeek(handle, 0, KRN_SEEK_CURRENT);
    if (entry < 0) return RES_SEEK_FAILED;
    if (krnSeek(handle, 0, KRN_SEEK_START) < 0) return RES_SEEK_FAILED;

    char* identifierCopy = nullptr;
    int32_t res = scanLines(handle, header, &identifierCopy);

    const int32_t restored = krnSeek(handle, entry, KRN_SEEK_START);
    if (res == RES_OK && restored < 0) res = RES_SEEK_FAILED;
    free(identifierCopy);
    header->identifier = nullptr;
    return res;
}
