// An input file's bytes mapped into memory rather than copied, for pictures
// the module reads row by row while it saves them. Should the file shrink
// under the mapping while it is read, the pages past its new end read as
// zeros instead of ending the process, and the mapping reports that it is
// no longer intact: the conversion then fails and leaves its output as it was.
#pragma once

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

struct MappedInput {
    const uint8_t* data = nullptr;
    size_t length = 0;
    int slot = -1; // where the guard finds it; -1 when nothing is mapped
};

// Maps all of f's file. false when it cannot be mapped (not a regular file,
// empty, no room, or a platform without the guard); the caller reads instead.
bool mappedInputOpen(FILE* f, MappedInput* map);
// false once any of the mapping was read after the file had shrunk.
bool mappedInputIntact(const MappedInput* map);
void mappedInputClose(MappedInput* map);
