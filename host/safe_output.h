// Output that replaces the user's file only when complete: written beside the
// target under a temporary name and renamed over it on success, removed on
// every failure, so a failed command leaves an existing file as it was. A
// target that does not exist yet is created at once (exclusively) and written
// in place, and removed again if the command fails.
#pragma once

#include <stdint.h>
#include <stdio.h>

#include <memory>
#include <string>

struct SafeOutput {
    std::string target;
    std::string temporary;          // the file being written
    std::string redirectedName;     // the writer's name the kernel maps to temporary
    FILE* file = nullptr;           // for safeOutputOpen; standard output for "-"
    std::unique_ptr<char[]> buffer; // the stream's buffer, kept past its close
    bool direct = false;            // the target is new: written in place
    // Set before commit: a small replacement starts its writeback before the
    // rename, which then has none to do under the folder's lock. Pays only
    // when other conversions wait for that lock; alone it is a call more.
    bool earlyWriteback = false;
};

// A stream that becomes target, or standard output for "-". false: the
// temporary file cannot be created beside target.
bool safeOutputOpen(const std::string& target, SafeOutput* out);
// Before the first write: about how many bytes will be written, so that a
// large output gets a large buffer.
void safeOutputExpect(SafeOutput* out, int64_t bytes);
// Closes the stream and moves it over target; false when either fails, and
// then target is as it was.
bool safeOutputCommit(SafeOutput* out);
void safeOutputAbandon(SafeOutput* out);

// For writers that create the file themselves and take names from its base
// name: the writer is handed the target's own name. For an existing target
// the bytes go to a temporary beside it: the stand-in kernel opens the
// temporary when the writer opens the target's name, once safeStagingRedirect
// has told it that name as the writer is given it.
bool safeStagingBegin(const std::string& target, SafeOutput* out);
bool safeStagingRedirect(SafeOutput* out, const std::string& writerName);
bool safeStagingCommit(SafeOutput* out);
void safeStagingAbandon(SafeOutput* out);
