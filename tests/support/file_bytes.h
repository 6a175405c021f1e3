// A whole file's bytes, read and written, for the test programs that compare files.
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

// Makes the file at path hold exactly bytes; false when it cannot.
inline bool writeFileBytes(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && written;
}
