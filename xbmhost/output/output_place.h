// Where an output is written. A regular file, or a name not taken yet, is
// staged: written under a temporary name beside it and renamed over it once
// complete, so that the name never holds a partial file and a failed or
// interrupted conversion leaves an existing file as it was. The temporary is
// named .NAME.xbmhost-tmp-PID (with -N after it when that is taken): a process
// killed outright can leave only such a name behind, and a later run never
// takes one it did not make.
//
// A symbolic link keeps its link: what it leads to is replaced, or made when
// it leads to nothing yet, beside the link's last target. Outputs that are not
// regular files (a FIFO, a device, /dev/stdout on a pipe) cannot be replaced
// by a rename: they are written into directly.
#pragma once

#include <errno.h>

#include <string>

#include "platform/system_error.h"

enum class OutputKind { StandardOutput, Staged, Direct };

struct OutputPlace {
    OutputKind kind = OutputKind::Staged;
    std::string final;     // the name a staged output is renamed to; else target
    bool replaces = false; // staged over a file there already, whose permissions it takes
};

// How target ("-" is standard output) is written. false with *message
// ("TARGET: cannot create the file (REASON)") for a folder, or a link that
// leads nowhere that can be made (a loop, too many links).
bool placeOutput(const std::string& target, OutputPlace* place, std::string* message);

// Makes the first free temporary name beside besideOf with make, an
// exclusive create answering EEXIST when the name is taken. *name is the name
// made, or on failure the last one tried.
template <typename Make>
SystemError makeFreeNameBeside(const std::string& besideOf, Make make, std::string* name);

// FOLDER/.BASE.xbmhost-tmp-PID, then -1, -2, ... for later attempts.
std::string temporaryBeside(const std::string& final, int attempt);

// Names beside one target tried before giving up: others may be left by
// processes that were killed, or be in use by another run.
constexpr int NAME_ATTEMPTS = 100;

template <typename Make>
SystemError makeFreeNameBeside(const std::string& besideOf, Make make, std::string* name) {
    SystemError e;
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        *name = temporaryBeside(besideOf, attempt);
        e = make(*name);
        if (!failed(e) || e.number != EEXIST) return e;
    }
    return e;
}
