/*
 * Answers from getpid and the environment.
 */
#include "platform/process.h"

#include <stdlib.h>
#include <unistd.h>

unsigned processId() {
    return static_cast<unsigned>(getpid());
}

std::string temporaryFolder() {
    const char* setting = getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so back() never meets an empty string.
    std::string folder = setting != nullptr && setting[0] != '\0' ? setting : "/tmp";
    if (folder.back() != '/') folder += '/';
    return folder;
}

void binaryMode(FILE*) {}
