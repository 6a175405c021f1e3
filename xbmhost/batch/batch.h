// Many files into one folder at once, on worker threads: the outputs named
// and checked before anything is written, a progress line on a terminal, and
// a summary on standard error.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "convert/convert.h"
#include "host_session.h"

struct Batch {
    const XbmModule* module = nullptr;
    bool toXbm = false; // save: pictures into XBM files; else XBM files into pictures
    ConvertOptions options;
    std::string outDir;  // made if missing
    int32_t threads = 0; // 0: the cores this process may use
    bool quiet = false;  // no warnings
    std::vector<std::string> inputs;
};

// Converts every input into the batch's folder; answers the exit status: 0
// when every file was converted, 1 when any was refused. After an interrupt
// it reports what was done and answers 1 (main then ends the process as the
// signal would have).
int runBatch(const Batch& batch);
