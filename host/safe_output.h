// Output that replaces the user's file only when complete: written beside the
// target under a temporary name and renamed over it on success, removed on
// every failure, so a failed command leaves an existing file as it was. A
// target that does not exist yet is created at once (exclusively) and written
// in place, and removed again if the command fails.
#pragma once

#include <stdio.h>

#include <string>

struct SafeOutput {
    std::string target;
    std::string temporary; // the file being written
    std::string folder;    // a staging folder of our own, removed at the end
    FILE* file = nullptr;  // for safeOutputOpen; standard output for "-"
    bool direct = false;   // the target is new: written in place
};

// A stream that becomes target, or standard output for "-". false: the
// temporary file cannot be created beside target.
bool safeOutputOpen(const std::string& target, SafeOutput* out);
// Closes the stream and moves it over target; false when either fails, and
// then target is as it was.
bool safeOutputCommit(SafeOutput* out);
void safeOutputAbandon(SafeOutput* out);

// For writers that create the file themselves under the target's own base
// name: a fresh folder beside target, and out->temporary the name to write.
bool safeStagingBegin(const std::string& target, SafeOutput* out);
bool safeStagingCommit(SafeOutput* out);
void safeStagingAbandon(SafeOutput* out);
