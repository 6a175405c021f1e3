// A stream the host writes (a load's PBM or PNG), which appears under its
// name only when complete (see output_place.h).
#pragma once

#include <stdio.h>

#include <memory>
#include <string>

#include "output/output_place.h"

struct StreamOutput {
    OutputPlace place;
    std::string target;    // as the user named it
    std::string temporary; // a staged output's file while it is written
    FILE* file = nullptr;  // open between streamOutputOpen and its commit or abandon
    std::unique_ptr<char[]> buffer; // the stream's, which outlives its close

    StreamOutput() = default;
    StreamOutput(const StreamOutput&) = delete;
    StreamOutput& operator=(const StreamOutput&) = delete;
    // An output left neither committed nor abandoned (an early return) is
    // abandoned: nothing half-made stays behind.
    ~StreamOutput();
};

// Opens a stream that becomes target ("-" is standard output, in binary
// mode). false with *message ("TARGET: cannot create the file (REASON)").
bool streamOutputOpen(const std::string& target, StreamOutput* out, std::string* message);
// Completes the file and moves it into place; false with *message, and then
// target is as it was.
bool streamOutputCommit(StreamOutput* out, std::string* message);
// Gives the output up: a temporary is removed, a direct output is left as far
// as it got.
void streamOutputAbandon(StreamOutput* out);
