// Outputs that only ever appear whole. Each output is written under a
// temporary name beside its target and renamed over it once complete, so the
// target's name never holds a partial file, and a failed or interrupted
// conversion leaves an existing file as it was. The temporary is named
// .NAME.xbmhost-tmp-PID (with -N after it when that is taken): a process
// killed outright can leave only such a name behind, and a later run never
// takes one it did not make.
//
// Outputs that are not regular files (a FIFO, a device, /dev/stdout on a pipe)
// cannot be replaced by a rename: they are written into directly. A symbolic
// link to a regular file keeps its link: the file it points to is replaced.
#pragma once

#include <stdio.h>

#include <memory>
#include <string>

enum class OutputKind { StandardOutput, Staged, Direct };

struct SafeOutput {
    OutputKind kind = OutputKind::Staged;
    std::string target;    // as the user named it
    std::string final;     // the file a staged output is renamed to
    std::string temporary; // the file being written
    std::string folder;    // a save's staging folder, which holds temporary; empty once done
    FILE* file = nullptr;  // the stream of safeOutputOpen
    std::unique_ptr<char[]> buffer; // the stream's, which outlives its close

    SafeOutput() = default;
    SafeOutput(const SafeOutput&) = delete;
    SafeOutput& operator=(const SafeOutput&) = delete;
    // An output left neither committed nor abandoned (an early return, an
    // exception) is abandoned: nothing half-made stays behind.
    ~SafeOutput();
};

// A stream that becomes target ("-" is standard output). false with *message
// ("TARGET: cannot create the file (REASON)") when it cannot be opened.
bool safeOutputOpen(const std::string& target, SafeOutput* out, std::string* message);
// Completes the file and moves it into place; false with *message, and then
// target is as it was.
bool safeOutputCommit(SafeOutput* out, std::string* message);
// Gives the output up: a temporary is removed, a direct output is left as far
// as it got.
void safeOutputAbandon(SafeOutput* out);

// For a writer that creates the file itself and takes names from its base
// name (the module): *writerPath is where it is to create it, a file named
// fileName inside a new folder of its own. The folder is beside target, or,
// for an output that is written into directly ("-" among them), in the
// system's folder for temporary files. false with *message when it cannot be made.
bool safeStagingBegin(const std::string& target, const std::string& fileName, SafeOutput* out,
                      std::string* writerPath, std::string* message);
// Moves the written file over target (or copies it into a direct output) and
// removes the folder. The file must end with ending, the writer's last bytes:
// without them it was not written whole, and then *message gives the
// system's reason, the writer's errno (writerError) when the check has none.
bool safeStagingCommit(SafeOutput* out, const std::string& ending, int writerError,
                       std::string* message);
void safeStagingAbandon(SafeOutput* out);

// True when a and b name one existing file (an output that is one of the inputs).
bool sameFile(const std::string& a, const std::string& b);

// The operating system's words for an error (errno).
std::string systemReason(int error);
// "TARGET: cannot WHAT (REASON)", the line a failed file operation gives.
std::string cannotMessage(const std::string& target, const char* what, int error);
