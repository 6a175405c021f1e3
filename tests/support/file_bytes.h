// A whole file's bytes, for the test programs that compare files.
#pragma once

#include <stdio.h>

#include <string>

// The bytes of the file at path into *bytes; false (and *bytes empty) when it
// cannot be opened.
inline bool readFileBytes(const std::string& path, std::string* bytes) {
    bytes->clear();
    FILE* f = fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    char chunk[4096];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, f)) > 0)
        bytes->append(chunk, n);
    fclose(f);
    return true;
}

// The same, with a missing file read as empty.
inline std::string fileBytes(const std::string& path) {
    std::string bytes;
    readFileBytes(path, &bytes);
    return bytes;
}
